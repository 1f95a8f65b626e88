#!/usr/bin/env python3
"""Compares the outer build with Info-ZIP `zip -6 -X` making the same zips, and with the disk
floor: VOLUMES volumes (1.44 MB by default, --volume-size; random bytes, or text that
compresses), each zipped with an NFO, a file_id.diz and an additional file into its own numbered
zip, the volume deleted afterwards.

The outer build runs with each number of zips at a time in --jobs; it is paired with a shell loop
of `zip` for 1, and with the same loop under `xargs -P J` for J > 1 (0 stands for one per core,
for both sides; --no-loop leaves the loop out). Both sides start from the same pristine folder:
the volumes are linked into a fresh release folder and each is deleted once zipped, so both do
the same file work; the zips of the run before are deleted, and the disk flushed, before the
clock starts.

The disk floor: the same zips' bytes written from memory, flushed and renamed as many at a time,
the folder flushed, so that a build bound by the disk shows as one. Each round runs the build,
the loop and the floor in turn (A B F A B F ...) RUNS times; the medians of the wall times and
of the ratios pair by pair (build/loop, build/floor) are reported, and each build's median
against the build at 1.

Targets (random volumes): at 1 at most 0.10x the loop; at 4 at most 0.10x the loop under
`xargs -P4`; every count within 1.25x its floor. Text volumes: at 4 at most 0.35x the build at
1, at 15 at most 0.15x. The build is a Release build in build/bench (or --build DIR).

usage: bench/outer-bench.py [--volumes N] [--volume-size BYTES] [--kind random|text]
                            [--jobs 1,4,0] [--runs N] [--no-loop] [--build DIR] [--work DIR]
                            [--print-commands]
"""
import argparse
import concurrent.futures
import os
import random
import shlex
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
VOLUME_SIZE = 1457664  # 1.44 MB, as a disk holds it
WORDS = ('the release group packs and ships every disk with its notes while readers unpack '
         'install crack run setup copy files folder program version update fix patch').split()


def build(folder):
    subprocess.run(['cmake', '-S', ROOT, '-B', folder, '-G', 'Ninja', '-DCMAKE_BUILD_TYPE=Release',
                    '-DVELDRIN_BENCH=ON', '-DVELDRIN_TESTS=OFF', '-DVELDRIN_GUI=OFF'],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(['cmake', '--build', folder, '--target', 'outerbuild'],
                   check=True, stdout=subprocess.DEVNULL)
    return os.path.join(folder, 'bin', 'outerbuild')


def volume_bytes(rng, kind, lines, size):
    if kind == 'random':
        return rng.randbytes(size)
    # Lines drawn from a pool of word lines: text that compresses about as a readme does.
    text = b''.join(rng.choices(lines, k=size // 40))
    while len(text) < size:
        text += b''.join(rng.choices(lines, k=1000))
    return text[:size]


def make_pristine(folder, volumes, kind, size):
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(20)
    lines = [(' '.join(rng.choice(WORDS) for _ in range(rng.randint(6, 12))) + '\r\n').encode()
             for _ in range(20000)]
    for i in range(volumes):
        path = os.path.join(folder, 'vol.%03d' % i)
        data = volume_bytes(rng, kind, lines, size)
        if not os.path.exists(path):
            with open(path, 'wb') as f:
                f.write(data)
    nfo = '\r\n'.join('%-78s' % ('  release notes line %d' % n) for n in range(60))
    texts = {'corvath98.nfo': nfo, 'file_id.diz': '\r\n'.join(['demo release [xx/20]'] * 8),
             'extra.nfo': nfo.replace('release', 'group')}
    for name, text in texts.items():
        with open(os.path.join(folder, name), 'w', newline='') as f:
            f.write(text)


def shell_loop(pristine, release, volumes, processes):
    """The same zips by Info-ZIP: link the volume, zip the four files under their bare names,
    delete the volume; one after the other, or `processes` at a time under xargs -P."""
    q = shlex.quote
    one = ('n=$(printf %03d $i); d=$(printf %02d $((i + 1))); ln {p}/vol.$n {r}/vol.$n && '
           'zip -6 -X -q -j {r}/cvt-dr$d.zip {r}/vol.$n {r}/corvath98.nfo {r}/file_id.diz '
           '{p}/extra.nfo && rm {r}/vol.$n').format(r=q(release), p=q(pristine))
    if processes == 1:
        each = 'for i in $(seq 0 {last}); do {one} || exit 1; done'.format(last=volumes - 1,
                                                                           one=one)
    else:
        each = 'seq 0 {last} | xargs -P {n} -I@ sh -c {body}'.format(
            last=volumes - 1, n=processes, body=q('i=@; ' + one))
    return ('rm -rf {r} && mkdir -p {r} && cp {p}/corvath98.nfo {p}/file_id.diz {r}/ && '
            '{each} && rm {r}/corvath98.nfo {r}/file_id.diz').format(
                r=q(release), p=q(pristine), each=each)


def disk_floor(zips, folder, writers):
    """What making the zips durable alone costs: their bytes written from memory into new files,
    `writers` at a time, each file flushed to disk and renamed and the folder flushed, as the
    build does before it deletes a volume; no reading, no compressing."""
    subprocess.run(['rm', '-rf', folder], check=True)
    os.makedirs(folder)
    os.sync()
    start = time.perf_counter()

    def write(index):
        path = os.path.join(folder, 'z%03d.zip' % index)
        fd = os.open(path + '.tmp', os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
        os.write(fd, zips[index])
        os.fsync(fd)
        os.close(fd)
        os.rename(path + '.tmp', path)

    with concurrent.futures.ThreadPoolExecutor(writers) as pool:
        list(pool.map(write, range(len(zips))))
    fd = os.open(folder, os.O_RDONLY)
    os.fsync(fd)
    os.close(fd)
    return time.perf_counter() - start


def timed(command, folder):
    """The command's wall time, its output folder emptied beforehand and everything on the disk:
    deleting the zips of the run before is not part of either build."""
    subprocess.run(['rm', '-rf', folder], check=True)
    os.sync()
    start = time.perf_counter()
    subprocess.run(command, check=True)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--volumes', type=int, default=200)
    parser.add_argument('--volume-size', type=int, default=VOLUME_SIZE)
    parser.add_argument('--kind', choices=('random', 'text'), default='random')
    parser.add_argument('--jobs', default='1,4,0')
    parser.add_argument('--runs', type=int, default=5)
    parser.add_argument('--no-loop', action='store_true', help='leave the zip loop out')
    parser.add_argument('--build', default=os.path.join(ROOT, 'build', 'bench'))
    parser.add_argument('--work', default=None)
    parser.add_argument('--print-commands', action='store_true',
                        help='prepare the data, print each pair of commands and stop')
    args = parser.parse_args()
    jobs = [int(j) if int(j) > 0 else os.cpu_count() for j in args.jobs.split(',')]

    outer = build(args.build)
    work = args.work or tempfile.mkdtemp(prefix='veldrin-outer-bench-')
    pristine = os.path.join(work, 'pristine-%s-%d-%d' % (args.kind, args.volumes,
                                                          args.volume_size))
    make_pristine(pristine, args.volumes, args.kind, args.volume_size)
    ours_folder = os.path.join(work, 'ours')
    pairs = []
    for j in jobs:
        ours = [outer, pristine, ours_folder, str(args.volumes), str(j)]
        theirs = ['sh', '-c', shell_loop(pristine, os.path.join(work, 'theirs'), args.volumes, j)]
        pairs.append((j, ours, theirs))
    if args.print_commands:
        for _, ours, theirs in pairs:
            print(' '.join(shlex.quote(a) for a in ours))
            print(' '.join(shlex.quote(a) for a in theirs))
        return 0

    print('%d %s volumes of %d bytes (medians of %d alternated rounds)' % (
        args.volumes, args.kind, args.volume_size, args.runs))
    serial = None
    for j, ours, theirs in pairs:
        a, b, f = [], [], []
        zips = None
        for _ in range(args.runs):
            a.append(timed(ours, ours_folder))
            if zips is None:
                zips = [open(os.path.join(ours_folder, name), 'rb').read()
                        for name in sorted(os.listdir(ours_folder)) if name.endswith('.zip')]
            if not args.no_loop:
                b.append(timed(theirs, os.path.join(work, 'theirs')))
            f.append(disk_floor(zips, os.path.join(work, 'floor'), j))
        median = statistics.median(a)
        serial = median if j == 1 else serial
        line = '  jobs %-3d outer build %7.3f s (%.3f-%.3f)' % (j, median, min(a), max(a))
        if b:
            line += '  %-11s %7.3f s  ratio %.3f' % (
                'zip loop' if j == 1 else 'xargs -P%d' % j, statistics.median(b),
                statistics.median(x / y for x, y in zip(a, b)))
        if serial and j != 1:
            line += '  against jobs 1 %.3f' % (median / serial)
        print(line)
        print('  %-8s disk floor  %7.3f s (%.3f-%.3f)  build/floor %.3f pair by pair '
              '(%.3f-%.3f); %.2f ms a volume' % (
                  '', statistics.median(f), min(f), max(f),
                  statistics.median(x / y for x, y in zip(a, f)),
                  min(x / y for x, y in zip(a, f)), max(x / y for x, y in zip(a, f)),
                  1000 * median / args.volumes))
    for side in ('ours',) + (() if args.no_loop else ('theirs',)):
        sizes = sum(os.path.getsize(os.path.join(work, side, f))
                    for f in os.listdir(os.path.join(work, side)))
        print('  %-6s %d bytes of zips' % (side, sizes))
    return 0


if __name__ == '__main__':
    sys.exit(main())
