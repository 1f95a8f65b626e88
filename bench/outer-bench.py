#!/usr/bin/env python3
"""Compares the outer build with a shell loop of Info-ZIP `zip -6 -X` making the same zips: 20
volumes of 1.44 MB random bytes, each zipped with an NFO, a file_id.diz and an additional file
into its own numbered zip, the volume deleted afterwards.

Both sides start from the same pristine folder: the volumes are linked into a fresh release
folder (zips of the run before removed) and each is deleted once zipped, so both do the same
file work. The commands run in turn (A B A B ...) RUNS times; the medians of the wall times and
of the ratios pair by pair are reported. The build is a Release build in build/bench (or
--build DIR). Target: the outer build no slower than the shell loop.

usage: bench/outer-bench.py [--runs N] [--build DIR] [--work DIR] [--print-commands]
"""
import argparse
import os
import random
import shlex
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
VOLUMES = 20
VOLUME_SIZE = 1457664  # 1.44 MB, as a disk holds it


def build(folder):
    subprocess.run(['cmake', '-S', ROOT, '-B', folder, '-G', 'Ninja', '-DCMAKE_BUILD_TYPE=Release',
                    '-DVELDRIN_BENCH=ON', '-DVELDRIN_TESTS=OFF', '-DVELDRIN_GUI=OFF'],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(['cmake', '--build', folder, '--target', 'outerbuild'],
                   check=True, stdout=subprocess.DEVNULL)
    return os.path.join(folder, 'bin', 'outerbuild')


def make_pristine(folder):
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(20)
    for i in range(VOLUMES):
        path = os.path.join(folder, 'vol.%03d' % i)
        if not os.path.exists(path):
            with open(path, 'wb') as f:
                f.write(rng.randbytes(VOLUME_SIZE))
    nfo = '\r\n'.join('%-78s' % ('  release notes line %d' % n) for n in range(60))
    texts = {'corvath98.nfo': nfo, 'file_id.diz': '\r\n'.join(['demo release [xx/20]'] * 8),
             'extra.nfo': nfo.replace('release', 'group')}
    for name, text in texts.items():
        with open(os.path.join(folder, name), 'w', newline='') as f:
            f.write(text)


def shell_loop(pristine, release):
    """The same zips by Info-ZIP: link the volume, zip the four files under their bare names,
    delete the volume."""
    q = shlex.quote
    return ('rm -rf {r} && mkdir -p {r} && cp {p}/corvath98.nfo {p}/file_id.diz {r}/ && '
            'for i in $(seq 0 {last}); do n=$(printf %03d $i); d=$(printf %02d $((i + 1))); '
            'ln {p}/vol.$n {r}/vol.$n && '
            'zip -6 -X -q -j {r}/cvt-dr$d.zip {r}/vol.$n {r}/corvath98.nfo {r}/file_id.diz '
            '{p}/extra.nfo && rm {r}/vol.$n || exit 1; done; '
            'rm {r}/corvath98.nfo {r}/file_id.diz').format(r=q(release), p=q(pristine),
                                                           last=VOLUMES - 1)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--runs', type=int, default=7)
    parser.add_argument('--build', default=os.path.join(ROOT, 'build', 'bench'))
    parser.add_argument('--work', default=None)
    parser.add_argument('--print-commands', action='store_true',
                        help='prepare the data, print both commands and stop')
    args = parser.parse_args()

    outer = build(args.build)
    work = args.work or tempfile.mkdtemp(prefix='veldrin-outer-bench-')
    pristine = os.path.join(work, 'pristine')
    make_pristine(pristine)
    ours = [outer, pristine, os.path.join(work, 'ours'), str(VOLUMES)]
    theirs = ['sh', '-c', shell_loop(pristine, os.path.join(work, 'theirs'))]
    if args.print_commands:
        print(' '.join(shlex.quote(a) for a in ours))
        print(' '.join(shlex.quote(a) for a in theirs))
        return 0

    times = {'outer build': [], 'zip -6 -X loop': []}
    for _ in range(args.runs):
        for name, command in (('outer build', ours), ('zip -6 -X loop', theirs)):
            start = time.perf_counter()
            subprocess.run(command, check=True)
            times[name].append(time.perf_counter() - start)
    ratios = [a / b for a, b in zip(times['outer build'], times['zip -6 -X loop'])]
    print('%d volumes of %d bytes (medians of %d alternated runs)' % (VOLUMES, VOLUME_SIZE,
                                                                     args.runs))
    for name, values in times.items():
        print('  %-16s %.3f s' % (name, statistics.median(values)))
    print('  ratio            %.3f (target: at most 1)' % statistics.median(ratios))
    for side in ('ours', 'theirs'):
        sizes = sum(os.path.getsize(os.path.join(work, side, f))
                    for f in os.listdir(os.path.join(work, side)))
        print('  %-16s %d bytes of zips' % (side, sizes))
    return 0


if __name__ == '__main__':
    sys.exit(main())
