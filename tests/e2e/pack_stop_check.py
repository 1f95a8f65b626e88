#!/usr/bin/env python3
"""veldrin-cli pack stopped by an interrupt, end to end: Debian's real arj cuts 31 volumes, and
once the first zip is in the release folder the run gets SIGINT, and in a second run SIGTERM.
The zips made before the stop must be complete, the volumes after them kept, no temporary file
left, and the run must say so and end with 128 + the signal's number, as a shell reports a
program the signal ended. The number of zips at a time comes from the stored preference unless
--jobs is given; which one ran shows in the number of threads at the stop. Then SIGINT while arj
itself runs, and SIGHUP while the stand-in rar runs: the archiver is ended at once, the volumes
it made are deleted, the source is untouched and nothing is zipped.

usage: pack_stop_check.py VELDRIN-CLI STANDINS-FOLDER

Exits 77 (the test is skipped) when arj, unzip or the stand-ins are missing.
"""
import base64
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import zipfile

from pack_check import check, failures

VOLUMES = 31  # arj's volumes of 1440 KB: cvt-sgg.arj, cvt-sgg.a01, ..., cvt-sgg.a30
STORED_JOBS_1 = ('Windows Registry Editor Version 5.00\n\n'
                 '[HKEY_CURRENT_USER\\Software\\Morvane\\Tessik\\Settings]\n'
                 '"CurrentVersion"="23"\n"zipJobs"=dword:00000001\n')


def start_pack(cli, work, label, options, env=None):
    base = os.path.join(work, 'base-' + label)
    os.makedirs(base)
    registry = os.path.join(work, label + '.reg')
    with open(registry, 'w', encoding='utf-8') as f:
        f.write(STORED_JOBS_1)
    env = dict(os.environ, VELDRIN_REGISTRY=registry, **(env or {}))
    run = subprocess.Popen([cli, 'pack', '--base', base, '--tag', 'Release-Name=Some Great Game',
                            '--yes'] + options, cwd=work, env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return run, os.path.join(base, 'Some.Great.Game-CVT')


def wait_for(path, run, seconds=20):
    deadline = time.monotonic() + seconds
    while not os.path.exists(path):
        if run.poll() is not None or time.monotonic() > deadline:
            return False
        time.sleep(0.001)
    return True


def ended(run, label, status):
    try:
        out, err = run.communicate(timeout=30)
    except subprocess.TimeoutExpired:
        run.kill()
        out, err = run.communicate()
    err = err.decode('utf-8', 'replace')
    shown = err[-600:]
    check(run.returncode == status, '%s: exit status %d, expected %d: %s' %
          (label, run.returncode, status, shown))
    check(out == b'', '%s: standard output %r' % (label, out))
    check('veldrin-cli pack: stopping;' in err, '%s: no notice of the stop: %s' % (label, shown))
    check('press OK' not in err, '%s: the window\'s words for a stop: %s' % (label, shown))
    return err


def stopped_outer_build(cli, work, label, options, threads, stop):
    """Stops the run with the signal `stop` once its first zip exists; `threads` is the main
    thread and one a zip at a time. The run is halted meanwhile (SIGSTOP), so that
    the signal comes while the zips after the first are still being written."""
    run, folder = start_pack(cli, work, label, ['--source', 'source', '--archiver', 'arj',
                                                '--compression', '0'] + options)
    if not check(wait_for(os.path.join(folder, 'cvt-sg01.zip'), run),
                 '%s: the first zip never came' % label):
        run.kill()
        ended(run, label, 128 + stop)
        return
    os.kill(run.pid, signal.SIGSTOP)
    running = len(os.listdir('/proc/%d/task' % run.pid))
    os.kill(run.pid, stop)
    os.kill(run.pid, signal.SIGCONT)
    err = ended(run, label, 128 + stop)
    check(running == threads, '%s: %d threads wrote the zips, expected %d' %
          (label, running, threads))
    check('stopped; the zips made are complete, the volumes not zipped stay in ' + folder in err,
          '%s: standard error ends %s' % (label, err[-600:]))

    volumes = ['cvt-sgg.arj'] + ['cvt-sgg.a%02d' % n for n in range(1, VOLUMES)]
    zips = ['cvt-sg%02d.zip' % n for n in range(1, VOLUMES + 1)]
    listed = sorted(os.listdir(folder))
    made = sum(1 for name in zips if name in listed)
    check(0 < made < VOLUMES, '%s: %d of %d zips made' % (label, made, VOLUMES))
    # The folder as a stop leaves it: the zips before the stop, the volumes after it, and
    # nothing else (no temporary file, no NFO or file_id.diz).
    check(listed == sorted(zips[:made] + volumes[made:]),
          '%s: the release folder holds %s' % (label, listed))
    for name, volume in zip(zips[:made], volumes):
        path = os.path.join(folder, name)
        check(subprocess.run(['unzip', '-tq', path], capture_output=True).returncode == 0,
              '%s: unzip -t rejects %s' % (label, name))
        with zipfile.ZipFile(path) as z:
            entries = [i.filename for i in z.infolist()]
        check(entries[:1] == [volume], '%s: %s holds %s' % (label, name, entries))


def children(pid):
    """The processes `pid` started, from /proc."""
    found = []
    for task in os.listdir('/proc/%d/task' % pid):
        with open('/proc/%d/task/%s/children' % (pid, task)) as f:
            found += [int(child) for child in f.read().split()]
    return found


def gone(pid):
    """Whether process `pid` has ended (a zombie not yet reaped counts as ended)."""
    try:
        with open('/proc/%d/stat' % pid) as f:
            return f.read().rpartition(')')[2].split()[0] == 'Z'
    except (FileNotFoundError, ProcessLookupError):  # reaped before or while it was read
        return True


def digest(folder):
    """Every file below `folder` with its size and modification time."""
    return sorted((os.path.relpath(os.path.join(top, name), folder),
                   os.stat(os.path.join(top, name)).st_size,
                   os.stat(os.path.join(top, name)).st_mtime_ns)
                  for top, _, names in os.walk(folder) for name in names)


def stopped_archiver(cli, work, label, options, first_volume, stop, env=None):
    """The signal `stop` to veldrin-cli alone once the archiver has written `first_volume`: the
    archiver must end at once, its volumes be deleted and the source be left as it was."""
    source = os.path.join(work, options[options.index('--source') + 1])
    source_before = digest(source)
    run, folder = start_pack(cli, work, label, options, env)
    archivers = []
    if check(wait_for(os.path.join(folder, first_volume), run),
             '%s: the archiver wrote no volume' % label):
        archivers = children(run.pid)
        check(len(archivers) == 1, '%s: veldrin-cli runs %s' % (label, archivers))
        os.kill(run.pid, stop)
        deadline = time.monotonic() + 1
        while not all(gone(pid) for pid in archivers) and time.monotonic() < deadline:
            time.sleep(0.005)
        check(all(gone(pid) for pid in archivers),
              '%s: the archiver still runs a second after the stop' % label)
    err = ended(run, label, 128 + stop)
    check('stopped the archiver and deleted the volumes it had made; nothing was packed' in err,
          '%s: standard error ends %s' % (label, err[-600:]))
    listed = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
    check(listed == [], '%s: the release folder holds %s' % (label, listed))
    check(digest(source) == source_before, '%s: the source changed' % label)


def main():
    cli, standins = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if not (shutil.which('arj') and shutil.which('unzip') and
            os.path.exists(os.path.join(standins, 'rar'))):
        print('arj, unzip or the stand-in rar is missing; skipped')
        return 77
    work = tempfile.mkdtemp(prefix='veldrin-stop-')
    try:
        os.makedirs(os.path.join(work, 'source'))
        # Text that deflates, so that each zip takes a while: 31 volumes of 1440 KB.
        data = base64.b64encode(random.Random(5).randbytes(33_000_000))
        with open(os.path.join(work, 'source', 'data.txt'), 'wb') as f:
            f.write(data)
        os.makedirs(os.path.join(work, 'small'))
        with open(os.path.join(work, 'small', 'setup.exe'), 'wb') as f:
            f.write(random.Random(6).randbytes(2_000_000))

        # The stored preference, one zip at a time, where all cores would be the default.
        stopped_outer_build(cli, work, 'stored', [], 2, signal.SIGINT)
        # --jobs over the stored preference.
        stopped_outer_build(cli, work, 'jobs', ['--jobs', '3'], 4, signal.SIGTERM)
        # arj's best method over the text runs for seconds.
        stopped_archiver(cli, work, 'arj', ['--source', 'source', '--archiver', 'arj',
                                            '--compression', '1'], 'cvt-sgg.a01', signal.SIGINT)
        # The stand-in, paused after its first volume.
        stopped_archiver(cli, work, 'rar', ['--source', 'small', '--archiver', 'rar', '--inner',
                                            'dr'], 'dr.rar', signal.SIGHUP,
                         {'PATH': standins + os.pathsep + os.environ['PATH'],
                          'VELDRIN_STANDIN_VOLUME_DELAY_MS': '3000',
                          'VELDRIN_STANDIN_LOG': os.path.join(work, 'standins.log')})
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
