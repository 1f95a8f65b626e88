#!/usr/bin/env python3
"""The Linux readers on the archives the Windows tests wrote under Wine.

usage: outside_readers.py --clear FOLDER    empty the folder before the tests
       outside_readers.py FOLDER            check every N.zip in it against N.expected

Each N.expected holds the test's name, one line an entry (stored name in hex, CRC-32 of the data
in hex, comment in hex or "-") and "archive" with the archive's comment. unzip -t (for archives
with entries: it calls an empty one an error), 7z t, bsdtar -tf and Python's zipfile must accept
the archive, and Python must read the entries, in order, with their names, data and comments.
"""
import glob
import os
import shutil
import subprocess
import sys
import zipfile
import zlib


def problems(archive, expected):
    lines = expected.splitlines()
    entries, comment = [l.split() for l in lines[1:-1]], lines[-1].split()[1]
    tools = [['7z', 't', archive], ['bsdtar', '-tf', archive]] + (
        [['unzip', '-tq', archive]] if entries else [])
    for command in tools:
        if shutil.which(command[0]) and subprocess.run(
                command, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT).returncode != 0:
            yield '%s rejects it' % ' '.join(command[:2])
    try:
        with zipfile.ZipFile(archive) as z:
            if z.testzip() is not None:
                yield "Python's zipfile finds a bad entry"
            found = [[i.filename.encode('utf-8').hex(), '%x' % zlib.crc32(z.read(i)),
                      i.comment.hex() or '-'] for i in z.infolist()]
            if found != entries:
                yield 'it holds %r, not %r' % (found, entries)
            if (z.comment.hex() or '-') != comment:
                yield 'its comment is %r' % z.comment
    except (zipfile.BadZipFile, zlib.error, OSError) as e:
        yield "Python's zipfile rejects it: %s" % e


def main():
    if sys.argv[1] == '--clear':
        shutil.rmtree(sys.argv[2], ignore_errors=True)
        os.makedirs(sys.argv[2])
        return 0
    archives = sorted(glob.glob(os.path.join(sys.argv[1], '*.zip')))
    failed = 0
    for archive in archives:
        with open(archive[:-4] + '.expected', encoding='ascii') as f:
            expected = f.read()
        for problem in problems(archive, expected):
            print('FAIL %s (%s): %s' % (os.path.basename(archive), expected.split('\n')[0],
                                        problem))
            failed += 1
    if not archives:
        print('no archive was handed over: none of the zip tests ran')
        return 77
    print('%d archives checked, %d problems' % (len(archives), failed))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
