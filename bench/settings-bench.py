#!/usr/bin/env python3
"""The settings store on Linux under a large hive file: `veldrin-cli check` with 10,000 keys
beside the program's own, and with one key 10,000 levels deep (listed without its parents, as a
hand-written file may have it), and `veldrin-cli pack` of a small folder with the deep key,
which writes the settings. Target: check in well under a second; the hive file after pack no
larger than before by more than the values pack stores.

Each command runs RUNS times after one untimed run, each on a fresh copy of the hive (pack
writes it); the median wall time is reported, with the hive's size after pack. The build is a
Release build in build/bench (or --build DIR); --cli runs another veldrin-cli (an earlier
build, say) in its place, and --prepare writes the hives and the source folder into the work
folder and stops, for timing the commands with another tool.

usage: bench/settings-bench.py [--runs N] [--build DIR | --cli FILE] [--work DIR] [--prepare]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HEADER = 'Windows Registry Editor Version 5.00\n'
# The program's own key as the first start leaves it, so that pack stores the archiver's choices.
SETTINGS = '\n[HKEY_CURRENT_USER\\Software\\Morvane\\Tessik\\Settings]\n"CurrentVersion"="23"\n'


def build(folder):
    subprocess.run(['cmake', '-S', ROOT, '-B', folder, '-G', 'Ninja', '-DCMAKE_BUILD_TYPE=Release',
                    '-DVELDRIN_TESTS=OFF', '-DVELDRIN_GUI=OFF'], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(['cmake', '--build', folder, '--target', 'veldrin-cli', 'veldrin_resources'],
                   check=True, stdout=subprocess.DEVNULL)
    return os.path.join(folder, 'bin', 'veldrin-cli')


def prepare(work):
    """work/many.reg (10,000 keys of one value each), work/deep.reg (one key 10,000 levels
    deep) and work/src (a file for arj)."""
    os.makedirs(work, exist_ok=True)
    with open(os.path.join(work, 'many.reg'), 'w') as f:
        f.write(HEADER + SETTINGS)
        for n in range(10000):
            f.write('\n[HKEY_CURRENT_USER\\Software\\Other\\Key%05d]\n"value"="%d"\n' % (n, n))
    with open(os.path.join(work, 'deep.reg'), 'w') as f:
        f.write(HEADER + SETTINGS +
                '\n[HKEY_CURRENT_USER\\Software\\Deep' + '\\k' * 10000 + ']\n"v"="x"\n')
    source = os.path.join(work, 'src')
    os.makedirs(source, exist_ok=True)
    with open(os.path.join(source, 'readme.txt'), 'w') as f:
        f.write('a file to pack\n')


def timed(cli, work, hive, args):
    """Wall seconds of one run on a fresh copy of `hive`, and the copy's size after it."""
    copy = os.path.join(work, 'run.reg')
    shutil.copyfile(os.path.join(work, hive), copy)
    env = dict(os.environ, VELDRIN_REGISTRY=copy)
    start = time.perf_counter()
    run = subprocess.run([cli] + args, cwd=work, env=env, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if run.returncode != 0:
        sys.exit('%s failed with exit status %d: %s' % (' '.join(args), run.returncode,
                                                         run.stderr.decode(errors='replace')))
    return elapsed, os.path.getsize(copy)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--runs', type=int, default=5)
    parser.add_argument('--build', default=os.path.join(ROOT, 'build', 'bench'))
    parser.add_argument('--cli')
    parser.add_argument('--work',
                        default=os.path.join(tempfile.gettempdir(), 'veldrin-settings-bench'))
    parser.add_argument('--prepare', action='store_true')
    options = parser.parse_args()
    prepare(options.work)
    if options.prepare:
        return
    cli = os.path.abspath(options.cli) if options.cli else build(options.build)
    check = ['check', '--source', 'src']
    pack = ['pack', '--source', 'src', '--base', 'out', '--yes', '--force', '--jobs', '1',
            '--tag', 'Release-Name=Settings Bench']
    cases = [('check, 10,000 keys', 'many.reg', check),
             ('check, a key 10,000 deep', 'deep.reg', check)]
    if shutil.which('arj'):
        cases.append(('pack, a key 10,000 deep', 'deep.reg', pack))
    for about, hive, args in cases:
        times = []
        for n in range(options.runs + 1):
            shutil.rmtree(os.path.join(options.work, 'out'), ignore_errors=True)
            os.makedirs(os.path.join(options.work, 'out'))
            elapsed, size = timed(cli, options.work, hive, args)
            if n:
                times.append(elapsed)
        before = os.path.getsize(os.path.join(options.work, hive))
        print('%-26s median %8.3f s   hive %d -> %d bytes' %
              (about, statistics.median(times), before, size))


main()
