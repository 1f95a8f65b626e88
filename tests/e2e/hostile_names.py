#!/usr/bin/env python3
"""veldrin-cli pack with hostile values in every name the user gives, end to end with Debian's
real arj.

usage: hostile_names.py VELDRIN-CLI

Each row is one run in a fresh folder. A value that would break out of the archiver's argument
(a double quote, a tab, a leading "-"), climb out of the base folder ("..", either separator) or
out of the release folder (a separator in the zips' name) is refused before anything runs, also
with --force: nothing written, the source as it was, no command of arj's -hc run, and a message
that names the value. A value that only looks hostile is packed as it is, every file inside the
release folder. Exits 77 (the test is skipped) when arj or unzip is missing.
"""
import os
import shutil
import subprocess
import sys
import tempfile

from pack_check import check, failures, same_tree

QUOTE = 'holds a double quote, which no Windows file name and no archiver\'s command line can take'
CONTROL = 'holds a control character'
SWITCH = 'with "-", which an archiver or another program would read as a switch'
CLIMBS = 'holds ".." as a part: the release folder must lie inside the base folder'
FORMAT = 'holds "%", which an archiver reads as a format in the path of its volumes'
SEPARATOR = 'holds a path separator: it must be a plain name inside the release folder'


def rows():
    """(what, the options after the fixed ones, the text the refusal holds or None to pack, and
    what to set up first)."""
    # arj's -d1 deletes what it packed; -hc runs a command in the source folder, here one that
    # makes the marker "pwned" beside it (${IFS} keeps the command one word).
    delete = 'x"\t-d1\t"y'
    run = 'x"\t-hccd${IFS}..;touch${IFS}pwned\t"y'
    return [
        ('release name: -d1', ['--tag', 'release-name=' + delete], 'target folder "x"\\t-d1'),
        ('release name: -hc', ['--tag', 'release-name=' + run], QUOTE),
        ('release name: -d1, --force', ['--force', '--tag', 'release-name=' + delete],
         'The release cannot be packed: the target folder'),
        ('release name: climbs', ['--tag', 'release-name=../../escaped'], CLIMBS),
        ('release name: climbs by backslashes', ['--tag', 'release-name=a\\b\\..\\..\\c'],
         CLIMBS),
        ('release name: a switch', ['--tag', 'release-name=-r'], SWITCH),
        ('release name: a tab', ['--tag', 'release-name=a\tb'], CONTROL),
        # arj reads its archive's path as a format: "%s" reads memory, "%f" changes the path.
        ('release name: formats', ['--tag', 'release-name=%1 %s'], FORMAT),
        ('--inner: a quote', ['--inner', 'x"\t-d1'], 'the volumes\' name "x"\\t-d1" ' + QUOTE),
        ('--inner: climbs', ['--inner', '../x'], 'the volumes\' name "../x" ' + SEPARATOR),
        ('--inner: a switch', ['--inner', '-d1'], 'the volumes\' name "-d1" begins ' + SWITCH),
        ('--target: a quote', ['--target', delete], 'the target folder "x"\\t-d1\\t"y" ' + QUOTE),
        ('--target: climbs', ['--target', '../../escaped'], CLIMBS),
        ('--target: climbs, --force', ['--force', '--target', 'a/../../x'],
         'The release cannot be packed: the target folder "a/../../x" ' + CLIMBS),
        ('--outer: climbs', ['--outer', '../../'], 'the zips\' name "../../" ' + SEPARATOR),
        ('--outer: a switch', ['--outer', '-x'], 'the zips\' name "-x" begins ' + SWITCH),
        ('--outer: a quote', ['--outer', 'a"b'], 'the zips\' name "a"b" ' + QUOTE),
        # Folders: the release inside the source (each release would pack the one before), a
        # release folder that is a link (asked about as a link; without --yes the question ends
        # the run), a link in the source that leads back to a folder holding it.
        ('release folder inside the source', ['--base', 'source/', '--tag', 'release-name=Game'],
         'or lies inside it: the archiver would pack the release into itself'),
        ('release folder that is a link', ['--tag', 'release-name=Game'],
         'is a symbolic link to "%s"', 'release-link'),
        ('a loop in the source', ['--tag', 'release-name=Game'],
         'leads to a folder that holds it: the archiver would go round in a loop', 'loop'),
        # Not names of files, or names that are only odd: packed as they are (--force past the
        # fields they do not fit).
        ('a tag that is no name',
         ['--force', '--tag', 'release-name=Game', '--tag', 'cracker=' + run], None),
        ('a release name with blanks and ;',
         ['--force', '--tag', 'release-name=Some Game;cd${IFS}..;touch${IFS}pwned'], None),
    ]


def snapshot(folder, skip):
    found = set()
    for d, dirs, names in os.walk(folder):
        for n in dirs + names:
            path = os.path.join(d, n)
            if path != skip:
                found.add(os.path.relpath(path, folder))
    return found


def one_row(cli, work, what, options, refusal, setup=None):
    source = os.path.join(work, 'source')
    os.makedirs(os.path.join(source, 'docs'))
    for name, data in {'game.exe': b'MZ' + bytes(range(256)) * 40, 'README': b'read me\n',
                       'docs/manual.txt': b'chapter one\r\n' * 50}.items():
        with open(os.path.join(source, name), 'wb') as f:
            f.write(data)
    os.makedirs(os.path.join(work, 'base', 'deep'))
    if setup == 'release-link':
        os.makedirs(os.path.join(work, 'elsewhere'))
        os.symlink(os.path.join(work, 'elsewhere'), os.path.join(work, 'base', 'deep', 'Game-CVT'))
        refusal = refusal % os.path.join(work, 'elsewhere')
    if setup == 'loop':
        os.symlink('..', os.path.join(source, 'docs', 'up'))
    shutil.copytree(source, os.path.join(work, 'source.kept'), symlinks=True)
    marker = os.path.join(work, 'pwned')
    registry = os.path.join(work, 'settings.reg')
    before = snapshot(work, registry)
    base = [] if '--base' in options else ['--base', 'base/deep']
    answer = [] if setup == 'release-link' else ['--yes']
    args = [cli, 'pack', '--source', 'source', '--archiver', 'arj'] + base + answer + options
    done = subprocess.run(args, cwd=work, capture_output=True,
                          env=dict(os.environ, VELDRIN_REGISTRY=registry))
    err = done.stderr.decode('utf-8', 'replace')
    after = snapshot(work, registry)
    check(not os.path.exists(marker) and not os.path.exists(os.path.join(source, 'pwned')),
          '%s: the archiver ran a command' % what)
    check(same_tree(source, os.path.join(work, 'source.kept')),
          '%s: the source changed: %s' % (what, sorted(os.listdir(source))))
    if refusal is not None:
        status = 2 if setup == 'release-link' else 1  # a question ends the run with 2
        check(done.returncode == status, '%s: exit status %d: %s' % (what, done.returncode, err))
        check(refusal in err, '%s: the message: %s' % (what, err))
        check('Running arj' not in err, '%s: the archiver ran: %s' % (what, err))
        check(after == before, '%s: wrote %s' % (what, sorted(after - before)))
        return
    if not check(done.returncode == 0, '%s: exit status %d: %s' % (what, done.returncode, err)):
        return
    folder = done.stdout.decode('utf-8', 'replace').splitlines()[-1]
    inside = os.path.relpath(folder, work)
    check(os.path.dirname(folder.rstrip(os.sep)) == os.path.join(work, 'base', 'deep'),
          '%s: the release folder is %s' % (what, folder))
    check(all(p == inside.rstrip(os.sep) or p.startswith(inside) for p in after - before),
          '%s: wrote outside the release folder: %s' % (what, sorted(after - before)))
    zips = sorted(n for n in os.listdir(folder) if n.endswith('.zip'))
    check(zips and all(subprocess.run(['unzip', '-tq', os.path.join(folder, z)],
                                      capture_output=True).returncode == 0 for z in zips),
          '%s: the zips %s' % (what, zips))


def main():
    cli = os.path.abspath(sys.argv[1])
    if not shutil.which('arj') or not shutil.which('unzip'):
        print('arj or unzip is missing; skipped')
        return 77
    for row in rows():
        work = tempfile.mkdtemp(prefix='veldrin-hostile-')
        try:
            one_row(cli, work, *row)
        finally:
            shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
