#!/usr/bin/env python3
"""File names on the Windows code paths: veldrin-cli.exe zip and verify under Wine.

usage: names_road.py WINE VELDRIN-CLI.EXE

Under the ANSI code page 1252 and the OEM code page 437 (the locale is pinned): a name the ANSI
code page lacks ("日本.txt", "Ωmega.txt") is refused by name, given bare or met by a wildcard,
and never stands for another file; a name ANSI has but OEM lacks ("€uro.txt") is stored in UTF-8
with bit 11, one OEM has in code page 437 without it, and a second run finds those entries under
their names. A path beginning with "/" is an operand. Archives are checked by unzip -t, 7z t and
Python's zipfile.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'e2e'))
from pack_check import check, failures  # noqa: E402


def run(wine, *args, cwd):
    # Into files, not pipes: a wineserver started by the call would hold a pipe open.
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        done = subprocess.run([wine] + list(args), cwd=cwd, stdin=subprocess.DEVNULL, stdout=out,
                              stderr=err)
        out.seek(0)
        err.seek(0)
        return done.returncode, out.read().decode('cp1252'), err.read().decode('cp1252')


def readers_accept(path):
    for command in (['unzip', '-tq', path], ['7z', 't', path]):
        if shutil.which(command[0]):
            done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
            check(done.returncode == 0, '%s rejects %s' % (' '.join(command[:2]), path))
    with zipfile.ZipFile(path) as z:
        check(z.testzip() is None, "Python's zipfile rejects " + path)
        return [(i.filename, bool(i.flag_bits & 0x800), z.read(i)) for i in z.infolist()]


def main():
    wine, cli = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        files = {'ab.txt': b'ab', '\u65e5\u672c.txt': b'japanese', '\u03a9mega.txt': b'omega',
                 '\u20acuro.txt': b'euro', 'caf\u00e9.txt': b'cafe'}
        for name, data in files.items():
            with open(os.path.join(folder, name), 'wb') as f:
                f.write(data)

        # "日本.txt" would reach a program reading the ANSI command line as "??.txt", a wildcard
        # that matches "ab.txt".
        for args, named in [(['one.zip', '\u65e5\u672c.txt'], '<U+65E5><U+672C>.txt'),
                            (['all.zip', '*.txt'], 'mega.txt')]:
            status, out, err = run(wine, cli, 'zip', *args, cwd=folder)
            check(status != 0, 'zip %s ended with 0: %s' % (' '.join(args), out))
            check(named in err and 'ANSI code page 1252' in err,
                  'zip %s does not name the file: %s' % (' '.join(args), err))
            check(not os.path.exists(os.path.join(folder, args[0])),
                  'zip %s wrote %s' % (' '.join(args), args[0]))

        # The second run finds every entry under its name: nothing to do (12).
        names = ['\u20acuro.txt', 'caf\u00e9.txt', 'ab.txt']
        for attempt, wanted in (('first', 0), ('second', 12)):
            status, out, err = run(wine, cli, 'zip', 'some.zip', *names, cwd=folder)
            check(status == wanted, 'zip some.zip (%s run) ended with %d: %s' % (attempt, status, err))
        entries = readers_accept(os.path.join(folder, 'some.zip'))
        check(entries == [('\u20acuro.txt', True, b'euro'), ('caf\u00e9.txt', False, b'cafe'),
                          ('ab.txt', False, b'ab')], 'some.zip holds %r' % entries)
        with zipfile.ZipFile(os.path.join(folder, 'some.zip')) as z:
            raw = z.getinfo('caf\u00e9.txt').orig_filename.encode('cp437')
            check(raw == b'caf\x82.txt', 'caf\u00e9.txt is stored as %r' % raw)

        status, out, err = run(wine, cli, 'verify', '/cli', cwd=folder)
        check(status == 1 and 'not expected' not in err and 'cli' in err,
              'verify /cli ended with %d: %s' % (status, err))

    print('%d failures' % len(failures) if failures else 'all name checks passed')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
