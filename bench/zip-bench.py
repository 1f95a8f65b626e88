#!/usr/bin/env python3
"""Compares `veldrin-cli zip -6` with Info-ZIP `zip -6 -X` and with zlib's raw deflate of the
same bytes (bench/rawdeflate), on 64 MiB of random bytes, 64 MiB of text and 1,500 small text
files, then measures the peak memory of veldrin-cli zipping a 512 MiB file.

Each command runs RUNS times, the commands in turn (A B C A B C ...), so that a drift of the
machine's speed touches all of them alike; medians of the wall times and of the time ratios
run pair by run pair are reported, and for the large files the size of veldrin-cli's deflate
data against raw zlib's. The build is a Release build in build/bench (or --build DIR).
Targets: on the random file at most 0.20 of raw zlib's time (stretches that do not shrink are
written as stored blocks instead of being searched), on the text file within 5% of raw zlib,
no slower than Info-ZIP on all three, and under 16 MiB peak memory.

usage: bench/zip-bench.py [--runs N] [--build DIR] [--work DIR] [--no-memory]
"""
import argparse
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

MIB = 1 << 20
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def build(folder):
    subprocess.run(['cmake', '-S', ROOT, '-B', folder, '-G', 'Ninja', '-DCMAKE_BUILD_TYPE=Release',
                    '-DVELDRIN_BENCH=ON', '-DVELDRIN_TESTS=OFF', '-DVELDRIN_GUI=OFF'],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(['cmake', '--build', folder, '--target', 'veldrin-cli', 'rawdeflate'],
                   check=True, stdout=subprocess.DEVNULL)
    return os.path.join(folder, 'bin', 'veldrin-cli'), os.path.join(folder, 'bin', 'rawdeflate')


def text_bytes(size, seed):
    words = ['release', 'volume', 'archive', 'notes', 'install', 'the', 'disk', 'of', 'and', 'setup',
             'version', 'files', 'program', 'to', 'a', 'in', 'read', 'copy', 'directory', 'menu']
    rng = random.Random(seed)
    lines = []
    total = 0
    while total < size:
        line = ' '.join(rng.choice(words) for _ in range(rng.randint(4, 14))) + '\r\n'
        lines.append(line)
        total += len(line)
    return ''.join(lines).encode()[:size]


def make_data(work):
    random_file = os.path.join(work, 'random.bin')
    text_file = os.path.join(work, 'text.txt')
    small = os.path.join(work, 'small')
    if not os.path.exists(random_file):
        with open(random_file, 'wb') as f:
            f.write(random.Random(1).randbytes(64 * MIB))
    if not os.path.exists(text_file):
        with open(text_file, 'wb') as f:
            f.write(text_bytes(64 * MIB, 2))
    if not os.path.isdir(small):
        os.makedirs(small)
        rng = random.Random(3)
        for n in range(1500):
            with open(os.path.join(small, 'file%04d.txt' % n), 'wb') as f:
                f.write(text_bytes(rng.randint(200, 6000), n))
    return random_file, text_file, small


def timed(command, cwd, remove):
    if os.path.exists(remove):
        os.remove(remove)
    os.sync()  # the previous run's output is on disk, not written back during this one
    start = time.perf_counter()
    subprocess.run(command, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def compare(name, commands, runs):
    """Runs the commands in turn; returns the median time of each and, for every later command,
    the median of the first command's time over its time, run pair by run pair."""
    times = {label: [] for label, _, _, _ in commands}
    for _ in range(runs):
        for label, command, cwd, out in commands:
            times[label].append(timed(command, cwd, out))
    first = commands[0][0]
    medians = {label: statistics.median(t) for label, t in times.items()}
    ratios = {label: statistics.median(a / b for a, b in zip(times[first], t))
              for label, t in times.items() if label != first}
    sizes = {label: os.path.getsize(out) for label, _, _, out in commands}
    print('\n%s (medians of %d alternated runs)' % (name, runs))
    for label, _, _, _ in commands:
        ratio = '' if label == first else '   %s/%s %.3f' % (first, label, ratios[label])
        print('  %-14s %8.3f s   %12d bytes%s' % (label, medians[label], sizes[label], ratio))
    return ratios


def deflate_size(cli, archive):
    """The compressed size of an archive's one entry, as veldrin-cli lists it."""
    listing = subprocess.run([cli, 'list', archive], check=True, stdout=subprocess.PIPE, text=True).stdout
    return int(re.search(r'csize=(\d+)', listing).group(1))


def peak_rss_kib(command, cwd, remove):
    if os.path.exists(remove):
        os.remove(remove)
    run = subprocess.run(['/usr/bin/time', '-v'] + command, cwd=cwd, check=True,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    return int(re.search(r'Maximum resident set size \(kbytes\): (\d+)', run.stderr).group(1))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--runs', type=int, default=9)
    parser.add_argument('--build', default=os.path.join(ROOT, 'build', 'bench'))
    parser.add_argument('--work', default=None, help='folder for the data (kept between runs)')
    parser.add_argument('--no-memory', action='store_true')
    args = parser.parse_args()
    if not shutil.which('zip'):
        sys.exit('Info-ZIP zip is not installed')

    cli, raw = build(os.path.abspath(args.build))
    work = args.work or os.path.join(tempfile.gettempdir(), 'veldrin-zip-bench')
    os.makedirs(work, exist_ok=True)
    random_file, text_file, small = make_data(work)
    out = os.path.join(work, 'out')
    os.makedirs(out, exist_ok=True)
    verdicts = []

    for name, path, of_raw, goal in (('64 MiB random', random_file, 0.20, 'at most 0.20 of raw zlib'),
                                     ('64 MiB text', text_file, 1.05, 'within 5% of raw zlib')):
        folder, base = os.path.split(path)
        m = compare(name, [
            ('veldrin-cli', [cli, 'zip', '-6', os.path.join(out, 'v.zip'), path], folder, os.path.join(out, 'v.zip')),
            ('Info-ZIP', ['zip', '-q', '-6', '-X', os.path.join(out, 'i.zip'), base], folder, os.path.join(out, 'i.zip')),
            ('raw zlib', [raw, path, os.path.join(out, 'r.raw'), '6'], folder, os.path.join(out, 'r.raw')),
        ], args.runs)
        ours, theirs = deflate_size(cli, os.path.join(out, 'v.zip')), os.path.getsize(os.path.join(out, 'r.raw'))
        print('  deflate data   %d bytes against raw zlib\'s %d (%+.4f%%)' % (ours, theirs, (ours / theirs - 1) * 100))
        verdicts.append(('%s: %s' % (name, goal), m['raw zlib'] <= of_raw, m['raw zlib']))
        verdicts.append(('%s: no slower than Info-ZIP' % name, m['Info-ZIP'] <= 1.0, m['Info-ZIP']))

    names = sorted(os.listdir(small))
    m = compare('1,500 small text files', [
        ('veldrin-cli', [cli, 'zip', '-6', '--root', small, os.path.join(out, 'v.zip'), '*.txt'], small,
         os.path.join(out, 'v.zip')),
        ('Info-ZIP', ['zip', '-q', '-6', '-X', os.path.join(out, 'i.zip')] + names, small, os.path.join(out, 'i.zip')),
    ], args.runs)
    verdicts.append(('small files: no slower than Info-ZIP', m['Info-ZIP'] <= 1.0, m['Info-ZIP']))

    if not args.no_memory:
        big = os.path.join(work, 'big.bin')
        if not os.path.exists(big):
            with open(big, 'wb') as f:
                rng = random.Random(4)
                for _ in range(8):
                    f.write(rng.randbytes(32 * MIB) + text_bytes(32 * MIB, rng.random()))
        rss = peak_rss_kib([cli, 'zip', '-6', os.path.join(out, 'big.zip'), big], work, os.path.join(out, 'big.zip'))
        print('\n512 MiB file: peak memory %.1f MiB' % (rss / 1024))
        verdicts.append(('512 MiB file: peak memory under 16 MiB', rss < 16 * 1024, rss / 1024))
        os.remove(os.path.join(out, 'big.zip'))

    print()
    for what, ok, figure in verdicts:
        print('  %-4s %s (%.3f)' % ('met' if ok else 'MISS', what, figure))
    return 0 if all(ok for _, ok, _ in verdicts) else 1


if __name__ == '__main__':
    sys.exit(main())
