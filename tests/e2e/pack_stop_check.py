#!/usr/bin/env python3
"""veldrin-cli pack stopped by an interrupt, end to end: Debian's real arj cuts 31 volumes, and
once the first zip is in the release folder the run gets SIGINT, and in a second run SIGTERM.
The zips made before the stop must be complete, the volumes after them kept, no temporary file
left, and the run must say so and end with 128 + the signal's number, as a shell reports a
program the signal ended. The number of zips at a time comes from the stored preference unless
--jobs is given; which one ran shows in the number of threads at the stop. Last, SIGHUP while
the stand-in rar runs: the archiver ends its work and nothing is zipped.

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

failures = []
VOLUMES = 31  # arj's volumes of 1440 KB: cvt-sgg.arj, cvt-sgg.a01, ..., cvt-sgg.a30
STORED_JOBS_1 = ('Windows Registry Editor Version 5.00\n\n'
                 '[HKEY_CURRENT_USER\\Software\\Morvane\\Tessik\\Settings]\n'
                 '"CurrentVersion"="23"\n"zipJobs"=dword:00000001\n')


def check(condition, message):
    if not condition:
        failures.append(message)
        print('FAIL', message)
    return condition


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


def stopped_archiver(cli, standins, work):
    """SIGHUP to veldrin-cli alone while the archiver runs: the archiver goes on to its end,
    then the run stops with the volumes in the release folder and no zip."""
    label = 'archiver'
    run, folder = start_pack(cli, work, label,
                             ['--source', 'small', '--archiver', 'rar', '--inner', 'dr'],
                             {'PATH': standins + os.pathsep + os.environ['PATH'],
                              'VELDRIN_STANDIN_DELAY_MS': '300',
                              'VELDRIN_STANDIN_LOG': os.path.join(work, 'standins.log')})
    # The release folder is made just before the archiver starts.
    if check(wait_for(folder, run), '%s: no release folder' % label):
        time.sleep(0.1)
        os.kill(run.pid, signal.SIGHUP)
    err = ended(run, label, 128 + signal.SIGHUP)
    check('stopped after the archiver; what it made stays in ' + folder in err,
          '%s: standard error ends %s' % (label, err[-600:]))
    listed = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
    check(listed == ['dr.r00', 'dr.rar'], '%s: the release folder holds %s' % (label, listed))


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
        stopped_archiver(cli, standins, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
