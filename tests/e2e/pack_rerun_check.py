#!/usr/bin/env python3
"""veldrin-cli pack past 99 volumes and again after a full disk, end to end with Debian's real
arj. Random data cut into volumes of 10 KB (the other options' -v10k over the 1440 KB size)
makes 250 volumes, which arj names .arj, .a01 to .a99, then .100 to .249: every one must get its
zip, none may be left, `veldrin-cli verify` must pass the folder, and the volumes taken out of
the zips must give the source back through arj.

Then the same release under a limit on file sizes (ulimit -f) that the volumes keep to and the
zips pass: the run must end with the system's message, and a rerun without the limit must
finish it.

Last, the same release on a small tmpfs of its own (a mount namespace of the test's own, through
`unshare`): once the tenth zip is there the run is halted, the rest of the disk is filled and the
run goes on, so that a zip fails for want of space. `verify` names the volumes left. The filler
goes, and a rerun must carry on with the volumes the failure kept, without running arj over
them again, and finish the release as above.

usage: pack_rerun_check.py VELDRIN-CLI
       pack_rerun_check.py VELDRIN-CLI --full-disk WORK   (inside the namespace)

Exits 77 (the test is skipped) when arj is missing.
"""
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

VOLUMES = 250
SOURCE_BYTES = 2_315_000  # arj's volumes of 10 KB for this data: 250
FOLDER = 'Some.Great.Game-CVT'


def pack(cli, work, base, wait=True, limit_kb=None):
    env = dict(os.environ, VELDRIN_REGISTRY=os.path.join(work, 'registry.reg'))
    # Under a limit on file sizes, which the volumes keep to and the zips pass.
    prefix = ['bash', '-c', 'ulimit -f %d && exec "$@"' % limit_kb, 'bash'] if limit_kb else []
    # --force: past 99 volumes the checks find the default "disks" field too narrow.
    args = prefix + [cli, 'pack', '--source', 'source', '--archiver', 'arj', '--compression', '0',
            '--options', '-v10k', '--base', base, '--tag', 'Release-Name=Some Great Game',
            '--yes', '--force']
    run = subprocess.Popen(args, cwd=work, env=env, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE)
    if not wait:
        return run
    out, err = run.communicate(timeout=120)
    return run.returncode, out.decode('utf-8', 'replace'), err.decode('utf-8', 'replace')


def verify(cli, folder):
    run = subprocess.run([cli, 'verify', folder], capture_output=True, timeout=120)
    return run.returncode, run.stdout.decode('utf-8', 'replace').splitlines()


def volume_name(index):
    if index == 0:
        return 'cvt-sgg.arj'
    return 'cvt-sgg.a%02d' % index if index < 100 else 'cvt-sgg.%d' % index


def check_release(cli, work, folder, label):
    """Every volume has its zip, nothing else is left, verify passes, and arj restores the
    source from the volumes inside the zips."""
    zips = ['cvt-sg%02d.zip' % disk for disk in range(1, VOLUMES + 1)]
    listed = sorted(os.listdir(folder))
    check(listed == sorted(zips), '%s: %d entries in the release folder, not the %d zips: %s' %
          (label, len(listed), VOLUMES, [n for n in listed if n not in zips][:5]))
    status, lines = verify(cli, folder)
    check(status == 0 and lines == [], '%s: verify says %d, %s' % (label, status, lines[:5]))
    restored = os.path.join(work, 'restored-' + label)
    os.makedirs(restored)
    for disk, name in enumerate(zips):
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            return
        with zipfile.ZipFile(path) as z:
            volume = z.infolist()[0].filename
            check(volume == volume_name(disk), '%s: %s holds %s first' % (label, name, volume))
            z.extract(volume, restored)
    run = subprocess.run(['arj', 'x', '-v', '-y', volume_name(0)], cwd=restored,
                         capture_output=True)
    check(run.returncode == 0, '%s: arj cannot extract the volumes: %s' %
          (label, run.stdout[-300:]))
    with open(os.path.join(work, 'source', 'setup.exe'), 'rb') as f:
        source = f.read()
    out = os.path.join(restored, 'setup.exe')
    check(os.path.exists(out) and open(out, 'rb').read() == source,
          '%s: the volumes do not give the source back' % label)


def wait_for(path, run, seconds=60):
    deadline = time.monotonic() + seconds
    while not os.path.exists(path):
        if run.poll() is not None or time.monotonic() > deadline:
            return False
    return True


def full_disk(cli, work):
    """Inside a mount namespace of its own: the release on a tmpfs of 8 MB, filled up during
    the zips."""
    disk = os.path.join(work, 'disk')
    os.makedirs(disk)
    if subprocess.run(['mount', '-t', 'tmpfs', '-o', 'size=8m', 'tmpfs', disk]).returncode:
        print('no tmpfs can be mounted here; the full-disk case is skipped')
        return 77
    folder = os.path.join(disk, FOLDER)
    run = pack(cli, work, disk, wait=False)
    if check(wait_for(os.path.join(folder, 'cvt-sg10.zip'), run), 'the tenth zip never came'):
        os.kill(run.pid, signal.SIGSTOP)
        filler = os.open(os.path.join(disk, 'filler'), os.O_WRONLY | os.O_CREAT)
        try:
            while os.write(filler, b'\0' * 4096):
                pass
        except OSError:  # the disk is full
            pass
        os.close(filler)
        os.kill(run.pid, signal.SIGCONT)
    out, err = run.communicate(timeout=120)
    err = err.decode('utf-8', 'replace')
    # A zip running when the disk filled meets the system's refusal; one not yet started is not
    # started, for want of room.
    check(run.returncode == 1 and ('No space left on device' in err or
                                   'There is no room on the disk for' in err),
          'the full disk: exit status %d: %s' % (run.returncode, err[-300:]))
    listed = os.listdir(folder)
    zipped = [n for n in listed if n.endswith('.zip')]
    left = [n for n in listed if not n.endswith('.zip')]
    check(10 <= len(zipped) < VOLUMES and len(zipped) + len(left) == VOLUMES,
          'the full disk left %d zips and %s' % (len(zipped), left[:5]))
    status, lines = verify(cli, folder)
    check(status == 1 and len(lines) == len(left) and
          all(line.endswith(': a volume that was not zipped') for line in lines),
          'verify after the full disk: %d, %s' % (status, lines[:3]))
    os.remove(os.path.join(disk, 'filler'))

    status, out, err = pack(cli, work, disk)
    check(status == 0, 'the rerun: exit status %d: %s' % (status, err[-500:]))
    check('the archiver is not run over them again' in err, 'the rerun ran arj: %s' % err[-500:])
    check_release(cli, work, folder, 'rerun')
    return 1 if failures else 0


def main():
    cli = os.path.abspath(sys.argv[1])
    if len(sys.argv) == 4 and sys.argv[2] == '--full-disk':
        return full_disk(cli, sys.argv[3])
    if not shutil.which('arj'):
        print('arj is missing; skipped')
        return 77
    work = tempfile.mkdtemp(prefix='veldrin-rerun-')
    try:
        os.makedirs(os.path.join(work, 'source'))
        with open(os.path.join(work, 'source', 'setup.exe'), 'wb') as f:
            f.write(random.Random(23).randbytes(SOURCE_BYTES))
        base = os.path.join(work, 'base')
        os.makedirs(base)
        status, out, err = pack(cli, work, base)
        check(status == 0, 'exit status %d: %s' % (status, err[-500:]))
        check('Release generated %d files.' % VOLUMES in err, 'the count: %s' % err[-500:])
        check_release(cli, work, os.path.join(base, FOLDER), 'first')

        # A zip past the limit on file sizes fails with a message, not a silent end of the
        # program; the rerun carries on with the volumes kept.
        base = os.path.join(work, 'limited')
        os.makedirs(base)
        status, out, err = pack(cli, work, base, limit_kb=10)
        check(status == 1 and 'File too large' in err,
              'past the file size limit: exit status %d: %s' % (status, err[-300:]))
        status, out, err = pack(cli, work, base)
        check(status == 0, 'the rerun after the limit: exit status %d: %s' % (status, err[-500:]))
        check_release(cli, work, os.path.join(base, FOLDER), 'limited')

        if not shutil.which('unshare') or subprocess.run(
                ['unshare', '--map-root-user', '--mount', 'true']).returncode:
            print('no mount namespace can be made here; the full-disk case is skipped')
        else:
            inner = subprocess.run(['unshare', '--map-root-user', '--mount', sys.executable,
                                    os.path.abspath(__file__), cli, '--full-disk', work])
            if inner.returncode != 77:
                check(inner.returncode == 0, 'the full-disk case failed')
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
