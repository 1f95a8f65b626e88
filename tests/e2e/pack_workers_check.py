#!/usr/bin/env python3
"""veldrin-cli pack writes the same zips whatever the number of workers: the volumes of one run
of Debian's real arj (incompressible files, some text, compression 0) are zipped at 1, 4 and 15
workers, and every entry's stored bytes, CRC, sizes, method, flags and time must agree. A
stand-in arj first in PATH runs the real one once and then hands each build a copy of the same
volumes, times kept, so that the builds differ in their workers alone.

usage: pack_workers_check.py VELDRIN-CLI

Exits 77 (the test is skipped) when arj is missing.
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import zipfile

STAND_IN = '''#!/bin/sh
# The first call runs arj and keeps its volumes; later calls copy them where arj would put them.
kept=%(kept)s
for word in "$@"; do case $word in *.arj) archive=$word ;; esac; done
if [ ! -d "$kept" ]; then
    %(arj)s "$@" || exit $?
    mkdir "$kept" && cp -p "${archive%%.arj}".* "$kept"/
else
    cp -p "$kept"/* "$(dirname "$archive")"/
fi
'''


def entries(path):
    """Each entry's header fields and its bytes as stored."""
    found = []
    with zipfile.ZipFile(path) as z, open(path, 'rb') as f:
        for i in z.infolist():
            f.seek(i.header_offset + 26)
            skip = int.from_bytes(f.read(2), 'little') + int.from_bytes(f.read(2), 'little')
            f.seek(i.header_offset + 30 + skip)
            found.append((i.filename, i.CRC, i.file_size, i.compress_type, i.flag_bits,
                          i.date_time if i.filename.startswith('cvt') else None,
                          f.read(i.compress_size)))
    return found


def main():
    cli = os.path.abspath(sys.argv[1])
    arj = shutil.which('arj')
    if not arj:
        print('arj is missing; skipped')
        return 77
    work = tempfile.mkdtemp(prefix='veldrin-workers-')
    try:
        rng = random.Random(9)
        source = os.path.join(work, 'source')
        os.makedirs(source)
        for name, data in (('a.bin', rng.randbytes(2_500_000)),
                           ('b.txt', b''.join(b'line %d of the manual\n' % n for n in range(90000))),
                           ('c.bin', rng.randbytes(2_000_000)), ('d.txt', b'short\n')):
            with open(os.path.join(source, name), 'wb') as f:
                f.write(data)
        bin_folder = os.path.join(work, 'bin')
        os.makedirs(bin_folder)
        with open(os.path.join(bin_folder, 'arj'), 'w') as f:
            f.write(STAND_IN % {'kept': os.path.join(work, 'volumes'), 'arj': arj})
        os.chmod(os.path.join(bin_folder, 'arj'), 0o755)
        env = dict(os.environ, VELDRIN_REGISTRY=os.path.join(work, 'settings.reg'),
                   PATH=bin_folder + os.pathsep + os.environ['PATH'])
        builds = {}
        for jobs in (1, 4, 15):
            base = os.path.join(work, 'base%d' % jobs)
            os.makedirs(base)
            run = subprocess.run([cli, 'pack', '--source', 'source', '--archiver', 'arj',
                                  '--compression', '0', '--base', base, '--jobs', str(jobs),
                                  '--tag', 'Release-Name=Some Game', '--yes', '--force'],
                                 cwd=work, env=env, capture_output=True, text=True)
            if run.returncode != 0:
                print('FAIL pack --jobs %d: exit %d: %s' % (jobs, run.returncode, run.stderr))
                return 1
            folder = run.stdout.splitlines()[-1]
            zips = sorted(n for n in os.listdir(folder) if n.endswith('.zip'))
            builds[jobs] = {n: entries(os.path.join(folder, n)) for n in zips}
        failed = False
        if len(builds[1]) < 4:
            print('FAIL only %d zips' % len(builds[1]))
            failed = True
        for jobs in (4, 15):
            if builds[jobs].keys() != builds[1].keys():
                print('FAIL --jobs %d: zips %s' % (jobs, sorted(builds[jobs])))
                failed = True
                continue
            for name, one in builds[1].items():
                if builds[jobs][name] != one:
                    print('FAIL --jobs %d: %s differs from --jobs 1' % (jobs, name))
                    failed = True
        if not failed:
            print('%d zips alike at 1, 4 and 15 workers' % len(builds[1]))
        return 1 if failed else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
