#!/usr/bin/env python3
"""veldrin-cli check, and pack refusing what it finds, end to end with Debian's real arj.

usage: release_checks.py VELDRIN-CLI

A release whose file_id.diz template has a line of 46 columns and whose release notes hold
"\u20ac" twice: check prints the findings in the compilers' form and exits 1 writing nothing, pack
refuses the release before the archiver runs, pack --force packs it. Then a pipe, a device and
a file of 50 MB as the notes or a template: each refused by name. Exits 77 (the test is skipped)
when arj or unzip is missing.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

from pack_check import check, failures, release_zips

# The one line of the template past the 45 columns that file lists show.
WIDE = ' Supplied, cracked and packed by Team Corvath!'
EXPECTED = [
    'file_id.diz:2:46: error: line is 46 columns wide; file lists show only 45 columns of a '
    'file_id.diz',
    # The places in the notes file, although the editor wraps its first line at 69 columns.
    'release.txt:1:86: error: "\u20ac" (U+20AC) in the release notes is not in code page 437: '
    'it becomes "?"',
    'release.txt:2:8: error: "\u20ac" (U+20AC) in the release notes is not in code page 437: '
    'it becomes "?"',
]


def run(cli, command, args, work, registry):
    env = dict(os.environ, VELDRIN_REGISTRY=registry)
    return subprocess.run([cli, command] + args, cwd=work, env=env, capture_output=True)


def tree(folder):
    return sorted(os.path.relpath(os.path.join(d, n), folder)
                  for d, dirs, names in os.walk(folder) for n in dirs + names)


def main():
    cli = os.path.abspath(sys.argv[1])
    if not shutil.which('arj') or not shutil.which('unzip'):
        print('arj or unzip is missing; skipped')
        return 77
    work = tempfile.mkdtemp(prefix='veldrin-check-')
    try:
        checks_and_refusal(cli, work)
        texts_that_are_no_text_files(cli, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


def texts_that_are_no_text_files(cli, work):
    """A pipe, a device and a file of 50 MB as the notes or a template: each refused by name at
    once, with status 1, where the run blocked on the pipe (and a stop could not end it) and read
    the device until memory ran out."""
    odd = os.path.join(work, 'odd')
    os.makedirs(odd)
    pipe = os.path.join(odd, 'notes.pipe')
    os.mkfifo(pipe)
    big = os.path.join(odd, 'big.txt')
    with open(big, 'wb') as f:
        f.write(b'x' * 50_000_000)
    registry = os.path.join(odd, 'settings.reg')
    for label, path, setting, said in [
            ('a pipe as the notes', pipe, None, 'It is not a regular file'),
            ('a device as the notes', '/dev/zero', None, 'It is not a regular file'),
            ('50 MB of notes', big, None, 'is larger than 1048576 bytes'),
            ('a pipe as the NFO template', pipe, 'cleanNFO', 'It is not a regular file'),
            ('a device as the file_id.diz template', '/dev/zero', 'cleanFileIdDiz',
             'It is not a regular file')]:
        with open(registry, 'w', encoding='utf-8') as f:
            f.write('Windows Registry Editor Version 5.00\n\n'
                    '[HKEY_CURRENT_USER\\Software\\Morvane\\Tessik\\Settings]\n'
                    '"CurrentVersion"="23"\n' +
                    ('"%s"="%s"\n' % (setting, path) if setting else ''))
        args = ['--source', odd, '--tag', 'Release-Name=Some Great Game']
        if not setting:
            args += ['--release-notes', path]
        try:
            result = subprocess.run([cli, 'check'] + args, cwd=odd, capture_output=True,
                                    timeout=20, env=dict(os.environ, VELDRIN_REGISTRY=registry))
        except subprocess.TimeoutExpired:
            check(False, '%s: the run did not end' % label)
            continue
        err = result.stderr.decode('utf-8', 'replace')
        check(result.returncode == 1 and path in err and said in err,
              '%s: exit status %d: %s' % (label, result.returncode, err[-300:]))


def checks_and_refusal(cli, work):
    source = os.path.join(work, 'source')
    os.makedirs(source)
    with open(os.path.join(source, 'game.exe'), 'wb') as f:
        f.write(b'MZ' + bytes(range(256)) * 40)
    os.makedirs(os.path.join(work, 'base'))
    assert len(WIDE) == 46
    os.makedirs(os.path.join(work, 'templates'))
    diz = os.path.join(work, 'templates', 'file_id.diz')
    with open(diz, 'wb') as f:
        f.write(b' [release-name                     ] [disks]\r\n' + WIDE.encode() + b'\r\n')
    # "\u00e9" is in code page 437 and no finding; "\u20ac" is not.
    with open(os.path.join(work, 'release.txt'), 'wb') as f:
        f.write(('lorem ' * 12 + 'caf\u00e9 costs 5 \u20ac\nsecond \u20ac line\n').encode('utf-8'))
    registry = os.path.join(work, 'settings.reg')
    with open(registry, 'w', encoding='utf-8') as f:
        f.write('Windows Registry Editor Version 5.00\n\n'
                '[HKEY_CURRENT_USER\\Software\\Morvane\\Tessik\\Settings]\n'
                '"CurrentVersion"="23"\n"cleanFileIdDiz"="%s"\n' % diz)
    with open(registry, 'rb') as f:
        stored = f.read()
    args = ['--source', 'source', '--archiver', 'arj', '--base', 'base',
            '--tag', 'Release-Name=Some Great Game', '--release-notes', 'release.txt']
    folder = os.path.join(work, 'base', 'Some.Great.Game-CVT')

    # check: the two findings on standard output, exit status 1, and nothing written, not even
    # the archiver's key in the settings.
    found = run(cli, 'check', args, work, registry)
    out = found.stdout.decode('utf-8', 'replace').splitlines()
    check(out == EXPECTED, 'check printed %r' % out)
    check(found.returncode == 1, 'check: exit status %d' % found.returncode)
    check(found.stderr == b'', 'check: stderr %r' % found.stderr)
    check(tree(os.path.join(work, 'base')) == [], 'check wrote %s' % tree(work))
    with open(registry, 'rb') as f:
        check(f.read() == stored, 'check changed the settings')

    # pack refuses before the archiver runs: no release folder, no volume.
    refused = run(cli, 'pack', args + ['--yes'], work, registry)
    err = refused.stderr.decode('utf-8', 'replace')
    check(refused.returncode == 1, 'pack: exit status %d: %s' % (refused.returncode, err))
    check(all(line in err.splitlines() for line in EXPECTED), 'pack: the findings: ' + err)
    check('the release checks found 3 errors (file_id.diz:2:46, release.txt:1:86, '
          'release.txt:2:8); nothing was packed (--force packs it anyway)' in err,
          'pack: the refusal: ' + err)
    check('Running arj' not in err, 'pack ran the archiver: ' + err)
    check(refused.stdout == b'', 'pack: stdout %r' % refused.stdout)
    check(not os.path.exists(folder), 'pack made the release folder')

    # pack --force packs it as it stands: the wide line in the file_id.diz, "?" in the NFO.
    forced = run(cli, 'pack', args + ['--force'], work, registry)
    err = forced.stderr.decode('utf-8', 'replace')
    if not check(forced.returncode == 0, 'pack --force: exit status %d: %s' %
                 (forced.returncode, err)):
        return
    check(err.splitlines()[:3] == EXPECTED, 'pack --force: the findings first: ' + err)
    check(forced.stdout.decode().splitlines()[-1:] == [folder + os.sep],
          'pack --force: stdout %r' % forced.stdout)
    check(os.listdir(folder) == ['cvt-sg01.zip'], 'pack --force: %s' % os.listdir(folder))
    nfo, packed_diz = release_zips(folder + os.sep, ['cvt-sg01.zip'], ['cvt-sgg.arj'], [])
    check(WIDE.encode() in packed_diz.split(b'\r\n'), 'the file_id.diz is %r' % packed_diz)
    check(b'caf\x82 costs 5 ?' in nfo, 'the NFO lacks the notes line')

    # A clean release in that folder: the zips there are a warning only, and check exits 0.
    with open(os.path.join(work, 'release.txt'), 'wb') as f:
        f.write('caf\u00e9 costs 5 euros\n'.encode('utf-8'))
    with open(registry, 'w', encoding='utf-8') as f:
        f.write(stored.decode().replace('"cleanFileIdDiz"="%s"\n' % diz, ''))
    clean = run(cli, 'check', args, work, registry)
    out = clean.stdout.decode('utf-8', 'replace').splitlines()
    check(clean.returncode == 0, 'clean check: exit status %d' % clean.returncode)
    check(out == ['release-folder: warning: the release folder already holds a zip of this name '
                  '(cvt-sg01.zip): packing updates them, it does not replace them'],
          'clean check printed %r' % out)


if __name__ == '__main__':
    sys.exit(main())
