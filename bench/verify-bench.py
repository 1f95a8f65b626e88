#!/usr/bin/env python3
"""Compares `veldrin-cli verify` on a release of 200 zips, each holding a 1.44 MB volume of
random bytes with an NFO and a file_id.diz, plus the release's SFV, with Info-ZIP's `unzip -tqq`
run over the same zips one after another in a shell loop. Target: verify at least 4 times as
fast.

The release is made once with `veldrin-cli zip` in the work folder and kept for later runs
(--prepare makes it and stops, for timing the two commands with another tool). Each command
runs RUNS times, the two in turn, with the files in the page cache after a first untimed run of
each; the medians of the wall times and of the time ratios, run pair by run pair, are reported.
The build is a Release build in build/bench (or --build DIR).

usage: bench/verify-bench.py [--runs N] [--build DIR] [--work DIR] [--zips N] [--prepare]
"""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
VOLUME = 1457664  # a 1.44 MB disk


def build(folder):
    subprocess.run(['cmake', '-S', ROOT, '-B', folder, '-G', 'Ninja', '-DCMAKE_BUILD_TYPE=Release',
                    '-DVELDRIN_TESTS=OFF', '-DVELDRIN_GUI=OFF'], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(['cmake', '--build', folder, '--target', 'veldrin-cli'], check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(folder, 'bin', 'veldrin-cli')


def make_release(cli, work, count):
    """The release folder work/rel: rel01.zip ... with the volume, NFO and file_id.diz of each
    disk, and rel.sfv."""
    release = os.path.join(work, 'rel')
    sfv = os.path.join(release, 'rel.sfv')
    if os.path.exists(sfv) and len([n for n in os.listdir(release) if n.endswith('.zip')]) == count:
        return release
    shutil.rmtree(release, ignore_errors=True)
    source = os.path.join(work, 'src')
    os.makedirs(source, exist_ok=True)
    os.makedirs(release)
    rng = random.Random(1)
    with open(os.path.join(source, 'rel.nfo'), 'wb') as f:
        f.write(b''.join(b'  Release notes of the week, line %d\r\n' % n for n in range(80)))
    lines = ['; the release of the verify benchmark', ';']
    for disk in range(1, count + 1):
        number = '%02d' % disk
        volume = 'rel.a%02d' % disk if disk < 100 else 'rel.%03d' % disk
        with open(os.path.join(source, volume), 'wb') as f:
            f.write(rng.randbytes(VOLUME))
        with open(os.path.join(source, 'file_id.diz'), 'wb') as f:
            f.write(b'Bench.Release          [%s/%02d]\r\n' % (number.encode(), count))
        name = 'rel%s.zip' % number
        subprocess.run([cli, 'zip', '--root', source, os.path.join(release, name), volume, 'rel.nfo',
                        'file_id.diz'], check=True, stdout=subprocess.DEVNULL)
        os.remove(os.path.join(source, volume))
        with open(os.path.join(release, name), 'rb') as f:
            lines.append('%s %08X' % (name, zlib.crc32(f.read())))
    with open(sfv, 'wb') as f:
        f.write(''.join(line + '\r\n' for line in lines).encode())
    return release


def timed(command):
    start = time.perf_counter()
    run = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if run.returncode != 0:
        sys.exit('%s failed with exit status %d' % (' '.join(command), run.returncode))
    return elapsed


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--runs', type=int, default=7)
    parser.add_argument('--build', default=os.path.join(ROOT, 'build', 'bench'))
    parser.add_argument('--work', default=os.path.join(tempfile.gettempdir(), 'veldrin-verify-bench'))
    parser.add_argument('--zips', type=int, default=200)
    parser.add_argument('--prepare', action='store_true', help='make the release, print its folder, stop')
    args = parser.parse_args()
    if not shutil.which('unzip'):
        sys.exit('Info-ZIP unzip is not installed')

    cli = build(os.path.abspath(args.build))
    os.makedirs(args.work, exist_ok=True)
    release = make_release(cli, args.work, args.zips)
    verify = [cli, 'verify', release]
    loop = ['sh', '-c', 'for z in "$0"/*.zip; do unzip -tqq "$z" || exit 1; done', release]
    if args.prepare:
        print(release)
        print('veldrin-cli verify: ' + ' '.join(verify))
        print('unzip loop:         ' + ' '.join("'%s'" % a if ' ' in a else a for a in loop))
        return 0

    timed(verify)  # the first runs fill the page cache
    timed(loop)
    times = {'verify': [], 'unzip': []}
    for _ in range(args.runs):
        times['verify'].append(timed(verify))
        times['unzip'].append(timed(loop))
    ratio = statistics.median(u / v for v, u in zip(times['verify'], times['unzip']))
    print('%d zips of %d random bytes (medians of %d alternated runs)' % (args.zips, VOLUME, args.runs))
    print('  veldrin-cli verify   %8.3f s' % statistics.median(times['verify']))
    print('  unzip -tqq loop      %8.3f s   unzip/verify %.2f' % (statistics.median(times['unzip']), ratio))
    print('  %s verify at least 4 times as fast (%.2f)' % ('met ' if ratio >= 4 else 'MISS', ratio))
    return 0 if ratio >= 4 else 1


if __name__ == '__main__':
    sys.exit(main())
