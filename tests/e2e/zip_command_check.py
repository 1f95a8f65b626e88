#!/usr/bin/env python3
"""veldrin-cli zip as a user types it: the level flags, files that add nothing, options after the
archive, short incompressible files, and a stop by Ctrl-C or SIGTERM. Every archive written is
read back by Python's zipfile and, when installed, by unzip -t and 7z t.

usage: zip_command_check.py VELDRIN-CLI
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


def readers_accept(path):
    with zipfile.ZipFile(path) as z:
        if z.testzip() is not None:
            return False
    for tool in (['unzip', '-tqq'], ['7z', 't']):
        if shutil.which(tool[0]) and subprocess.run(tool + [path], capture_output=True).returncode:
            return False
    return True


TEXT = ''.join('line %d of a text that deflate shrinks well\n' % i for i in range(3000))
NOISE = random.Random(24).randbytes(40000)
FILES = {'t.txt': TEXT, 'r16384': NOISE[:16384], 'r16385': NOISE[:16385],
         'r20000': NOISE[:20000], 'r32767': NOISE[:32767], 'r40000': NOISE,
         'd/a.txt': 'a', 'd/s/b.txt': 'b', '-dash': 'dash'}

# args, exit status, a fragment of standard error, and the entries expected as name: (method,
# effort bits of the flag word), or None when no archive may be there.
CASES = [
    ('no level flag: level 6', ['t.txt'], 0, '', {'t.txt': (8, 0)}),
    ('-0 stores', ['-0', 't.txt'], 0, '', {'t.txt': (0, 0)}),
    ('-1 is the fast deflate', ['-1', 't.txt'], 0, '', {'t.txt': (8, 4)}),
    ('the last level flag counts, after the archive too', ['-1', 't.txt', '-9'], 0, '',
     {'t.txt': (8, 2)}),
    ('an option after the archive', ['t.txt', '--action', 'replace'], 0, '', {'t.txt': (8, 0)}),
    ('-- ends the options', ['--', '-dash'], 0, '', {'-dash': (0, 0)}),
    ('incompressible entries up to 200 KiB are stored',
     ['r16384', 'r16385', 'r20000', 'r32767', 'r40000'], 0, '',
     {name: (0, 0) for name in ('r16384', 'r16385', 'r20000', 'r32767', 'r40000')}),
    ('a missing file adds nothing', ['nosuch'], 12, 'veldrin-cli zip: no such file: nosuch', None),
    ('a folder without -r is named and left out', ['d'], 12,
     'veldrin-cli zip: skipping d: a folder', None),
    ('a folder with -r is added with its tree', ['-r', 'd'], 0, '',
     {'a.txt': (0, 0), 'b.txt': (0, 0)}),
]


def run(cli, work, args):
    return subprocess.run([cli, 'zip'] + args, cwd=work, capture_output=True, text=True)


def table(cli, work):
    for about, args, status, error, entries in CASES:
        archive = os.path.join(work, 'out.zip')
        if os.path.exists(archive):
            os.remove(archive)
        done = run(cli, work, ['out.zip'] + args)
        check(done.returncode == status,
              '%s: exit %d, expected %d (%s)' % (about, done.returncode, status, done.stderr))
        check(error in done.stderr if error else done.stderr == '',
              '%s: standard error %r' % (about, done.stderr))
        if entries is None:
            check(not os.path.exists(archive), '%s: an archive was written' % about)
            continue
        if not check(os.path.exists(archive), '%s: no archive' % about):
            continue
        check(readers_accept(archive), '%s: a reader rejects the archive' % about)
        with zipfile.ZipFile(archive) as z:
            found = {i.filename: (i.compress_type, i.flag_bits & 6) for i in z.infolist()}
            check(found == entries, '%s: %s, expected %s' % (about, found, entries))
            for i in z.infolist():
                if i.compress_type == 0:
                    check(i.compress_size == i.file_size, '%s: %s' % (about, i.filename))


def nothing_new_leaves_the_archive(cli, work):
    run(cli, work, ['old.zip', 't.txt'])
    before = open(os.path.join(work, 'old.zip'), 'rb').read()
    done = run(cli, work, ['old.zip', 't.txt', 'nosuch'])
    check(done.returncode == 12, 'update with nothing new: exit %d' % done.returncode)
    check(open(os.path.join(work, 'old.zip'), 'rb').read() == before,
          'update with nothing new: the archive changed')


def stops(cli, work):
    """A stop while a large file is compressed: exit 128 + the signal, the temporary file gone,
    the archive as it was (absent, or the old one)."""
    words = random.Random(5).choices(['alpha', 'beta', 'gamma', 'delta', 'omega', 'pi'], k=6_000_000)
    with open(os.path.join(work, 'big.txt'), 'w') as f:
        f.write(' '.join(words))
    run(cli, work, ['kept.zip', 't.txt'])
    kept = open(os.path.join(work, 'kept.zip'), 'rb').read()
    for sig, archive in ((signal.SIGTERM, 'new.zip'), (signal.SIGINT, 'kept.zip')):
        child = subprocess.Popen([cli, 'zip', '-9', archive, 'big.txt'], cwd=work,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        deadline = time.time() + 30
        while time.time() < deadline and not any('.tmp.' in n for n in os.listdir(work)):
            time.sleep(0.01)
        time.sleep(0.2)
        child.send_signal(sig)
        child.communicate(timeout=60)
        what = '%s during zip %s' % (sig.name, archive)
        check(child.returncode == 128 + sig, '%s: exit %d' % (what, child.returncode))
        check(not any('.tmp.' in n for n in os.listdir(work)), '%s: a temporary file left' % what)
        if archive == 'new.zip':
            check(not os.path.exists(os.path.join(work, archive)), '%s: an archive' % what)
        else:
            check(open(os.path.join(work, archive), 'rb').read() == kept, '%s: changed' % what)


def main():
    cli = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix='zip-command-')
    try:
        for name, data in FILES.items():
            path = os.path.join(work, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'wb') as f:
                f.write(data.encode() if isinstance(data, str) else data)
        table(cli, work)
        nothing_new_leaves_the_archive(cli, work)
        stops(cli, work)
    finally:
        shutil.rmtree(work)
    if failures:
        sys.exit(1)
    print('all passed')


main()
