#!/usr/bin/env python3
"""veldrin-cli pack end to end: Debian's real arj, the stand-in rar, and the ways a run fails.

usage: pack_check.py VELDRIN-CLI STANDINS-FOLDER

Each run gets a settings file of its own (VELDRIN_REGISTRY) and a fresh folder. Exits 77 (the
test is skipped) when arj, unzip or the stand-ins are missing.
"""
import datetime
import filecmp
import os
import random
import shutil
import subprocess
import sys
import tempfile
import zipfile

failures = []


def fail(message):
    failures.append(message)
    print('FAIL', message)


def check(condition, message):
    if not condition:
        fail(message)
    return condition


def pack(cli, args, cwd, registry, path=None):
    env = dict(os.environ, VELDRIN_REGISTRY=registry)
    if path is not None:
        env['PATH'] = path
    return subprocess.run([cli, 'pack'] + args, cwd=cwd, env=env, capture_output=True)


def write_tree(root):
    """A source folder with two levels of subfolders, a file without an extension and 3 MB of
    random data, so that arj cuts three volumes of 1440 KB."""
    rng = random.Random(12)
    files = {
        'README': b'read me first\n',
        'setup.exe': rng.randbytes(3_000_000),
        'docs/manual.txt': b'chapter one\r\n' * 200,
        'docs/deep/notes': rng.randbytes(5000),
    }
    for name, data in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'wb') as f:
            f.write(data)


def same_tree(a, b):
    compared = filecmp.dircmp(a, b)
    if compared.left_only or compared.right_only or compared.diff_files or compared.funny_files:
        return False
    for name in compared.common_files:
        if not filecmp.cmp(os.path.join(a, name), os.path.join(b, name), shallow=False):
            return False
    return all(same_tree(os.path.join(a, d), os.path.join(b, d)) for d in compared.common_dirs)


def release_zips(folder, names, volumes, extra):
    """Every zip passes unzip -t and holds its volume, the NFO, the file_id.diz (and the
    additional file); returns the NFO and file_id.diz texts, which every zip must share."""
    texts = set()
    for name, volume in zip(names, volumes):
        path = os.path.join(folder, name)
        if not check(os.path.exists(path), '%s is missing' % name):
            continue
        check(subprocess.run(['unzip', '-tq', path], capture_output=True).returncode == 0,
              'unzip -t rejects %s' % name)
        with zipfile.ZipFile(path) as z:
            entries = [i.filename for i in z.infolist()]
            wanted = [volume, 'corvath98.nfo', 'file_id.diz'] + extra
            check(entries == wanted, '%s holds %s, expected %s' % (name, entries, wanted))
            if entries == wanted:
                texts.add((z.read('corvath98.nfo'), z.read('file_id.diz')))
    check(len(texts) == 1, 'the zips do not share one NFO and file_id.diz')
    return texts.pop() if texts else (b'', b'')


def arj_road(cli, work):
    """The whole road with arj, the settings missing (the preferences' defaults, in memory)."""
    source = os.path.join(work, 'source')
    write_tree(source)
    os.makedirs(os.path.join(work, 'base'))
    with open(os.path.join(work, 'release.txt'), 'wb') as f:
        f.write('\ufeffGreetings from the team: caf\u00e9 \u2603 and a line long enough that '
                'it has to wrap at a word boundary before the notes field ends\n'
                'second line\n'.encode('utf-8'))
    with open(os.path.join(work, 'install.txt'), 'wb') as f:
        f.write(b'unzip, then arj x -v cvt-sgg.arj\n')
    registry = os.path.join(work, 'settings.reg')
    run = pack(cli, ['--source', 'source', '--archiver', 'arj', '--base', 'base',
                     '--tag', 'Release-Name=Some Great Game', '--tag', 'cracker=Nobody',
                     '--release-notes', 'release.txt', '--install-notes', 'install.txt', '--yes',
                     '--force'],
               work, registry)
    err = run.stderr.decode('utf-8', 'replace')
    if not check(run.returncode == 0, 'arj: exit status %d: %s' % (run.returncode, err)):
        return
    folder = os.path.join(work, 'base', 'Some.Great.Game-CVT') + os.sep
    out = run.stdout.decode().splitlines()
    check(out and out[-1] == folder, 'arj: the last line is %r, not %r' % (out[-1:], folder))
    check('Running arj to create inner files...' in err, 'arj: no running text: ' + err)
    # The snowman is not in code page 437: the release checks name it, and --force packs it.
    check('release.txt:1:31: error: "\u2603" (U+2603)' in err, 'arj: no finding: ' + err)
    check(not os.path.exists(registry), 'arj: the settings were written')
    names = ['cvt-sg%02d.zip' % n for n in (1, 2, 3)]
    check(sorted(os.listdir(folder)) == names, 'arj: the release folder holds %s' %
          sorted(os.listdir(folder)))
    for name in names:
        check('currently zipping disk ' + name in err, 'arj: no progress line for ' + name)
    nfo, diz = release_zips(folder, names, ['cvt-sgg.arj', 'cvt-sgg.a01', 'cvt-sgg.a02'],
                            ['tolva98.nfo'])
    lines = nfo.split(b'\r\n')
    today = datetime.date.today().strftime('%m/%d/%y').encode()
    for wanted in (b'Some Great Game', b'Nobody', today, b'Disks ......: 03',
                   b'caf\x82 ? and a line long enough', b'second line',
                   b'unzip, then arj x -v cvt-sgg.arj'):
        check(any(wanted in line for line in lines), 'arj: the NFO lacks %r' % wanted)
    # The notes wrap at a word boundary inside the template's notes field (70 wide, so 69).
    words = ('Greetings from the team: caf\x82 ? and a line long enough that it has to wrap at a '
             'word boundary before the notes field ends').encode('latin-1').split(b' ')
    first = b''
    while len(first + b' ' + words[0]) <= 69:
        first = (first + b' ' + words.pop(0)).lstrip()
    shown = [l[5:75].rstrip() for l in lines
             if l[5:].startswith(b'Greetings from') or l[5:].startswith(words[0] + b' ')]
    check(shown == [first, b' '.join(words)], 'arj: the release notes wrapped as %r' % shown)
    check(b'Some Great Game' in diz and b'[xx/03]' in diz, 'arj: file_id.diz is %r' % diz)

    # The zips, then the volumes, give back the source folder byte for byte.
    restored = os.path.join(work, 'restored')
    unpacked = os.path.join(work, 'unpacked')
    os.makedirs(restored)
    for name in names:
        with zipfile.ZipFile(os.path.join(folder, name)) as z:
            z.extractall(unpacked)
    arj = subprocess.run(['arj', 'x', '-v', '-y', os.path.join(unpacked, 'cvt-sgg.arj')],
                         cwd=restored, capture_output=True)
    check(arj.returncode == 0, 'arj x failed: %s' % arj.stdout[-500:])
    check(same_tree(source, restored), 'arj: the restored folder differs from the source')

    # The folder exists now: without --yes the question ends the run and nothing changes.
    before = {n: open(os.path.join(folder, n), 'rb').read() for n in names}
    again = pack(cli, ['--source', 'source', '--archiver', 'arj', '--base', 'base',
                       '--tag', 'Release-Name=Some Great Game'], work, registry)
    question = ('Target directory "%s" already holds 3 zips (cvt-sg01.zip, cvt-sg02.zip, '
                'cvt-sg03.zip). The archiver and the outer build write over files of the same '
                'names. Continue?' % folder)
    check(again.returncode == 2, 'question: exit status %d' % again.returncode)
    check(question in again.stderr.decode(), 'question: stderr %r' % again.stderr)
    check(again.stdout == b'', 'question: stdout %r' % again.stdout)
    check({n: open(os.path.join(folder, n), 'rb').read() for n in names} == before,
          'question: the zips changed')
    # One zip at a time, as the window writes them with its preference at 1.
    yes = pack(cli, ['--source', 'source', '--archiver', 'arj', '--base', 'base', '--yes',
                     '--jobs', '1', '--tag', 'Release-Name=Some Great Game'], work, registry)
    check(yes.returncode == 0, '--yes: exit status %d: %s' % (yes.returncode, yes.stderr))
    check(sorted(os.listdir(folder)) == names, '--yes: the release folder holds %s' %
          sorted(os.listdir(folder)))


def rar_road(cli, standins, work):
    """The stand-in rar as the stored archive type, the stored base folder and no additional
    file; --volume-size and --compression reach its command line."""
    source = os.path.join(work, 'source')
    write_tree(source)
    os.makedirs(os.path.join(work, 'base'))
    registry = os.path.join(work, 'settings.reg')
    with open(registry, 'w', encoding='utf-8') as f:
        f.write('Windows Registry Editor Version 5.00\n\n'
                '[HKEY_CURRENT_USER\\Software\\Morvane\\Tessik\\Settings]\n'
                '"CurrentVersion"="23"\n"LastArchiver"=dword:00000001\n'
                '"packagedFolder"="%s/"\n' % os.path.join(work, 'base'))
    with open(registry, 'rb') as f:
        stored = f.read()
    log = os.path.join(work, 'standins.log')
    os.environ['VELDRIN_STANDIN_LOG'] = log
    run = pack(cli, ['--source', source, '--target', 'DEMO', '--inner', 'DR', '--outer', 'cvt-dr',
                     '--volume-size', '0', '--compression', '5'],
               work, registry, standins + os.pathsep + os.environ['PATH'])
    if not check(run.returncode == 0, 'rar: exit status %d: %s' % (run.returncode, run.stderr)):
        return
    folder = os.path.join(work, 'base', 'DEMO') + os.sep
    check(run.stdout.decode().splitlines()[-1:] == [folder], 'rar: stdout %r' % run.stdout)
    names = ['cvt-dr%02d.zip' % n for n in (1, 2, 3)]
    check(sorted(os.listdir(folder)) == names, 'rar: the release folder holds %s' %
          sorted(os.listdir(folder)))
    release_zips(folder, names, ['dr.rar', 'dr.r00', 'dr.r01'], [])
    with open(log, encoding='utf-8', errors='replace') as f:
        args = [line[4:].rstrip('\n') for line in f if line.startswith('arg=')]
    check('-v1440k' in args and '-m5' in args and '-r' in args, 'rar: arguments %s' % args)
    # On a terminal the running text shows with the elapsed time and the volumes so far while the
    # archiver runs, and the zips' progress as a bar.
    if shutil.which('script'):
        env = dict(os.environ, VELDRIN_REGISTRY=registry, VELDRIN_STANDIN_DELAY_MS='1300',
                   VELDRIN_STANDIN_VOLUME_DELAY_MS='400',
                   PATH=standins + os.pathsep + os.environ['PATH'])
        line = ' '.join([cli, 'pack', '--source', source, '--target', 'SLOW', '--inner', 'slow', '--outer', 'slow', '--yes',
                         '>', os.path.join(work, 'slow.txt')])
        shown = subprocess.run(['script', '-qec', line, '/dev/null'], cwd=work, env=env,
                               capture_output=True).stdout.decode('utf-8', 'replace')
        check('\rRunning rar to create inner files... 0:01, 0 volumes so far' in shown,
              'terminal: no elapsed time: %r' % shown[:400])
        check('1 volume so far' in shown and '2 volumes so far' in shown,
              'terminal: the volumes are not counted: %r' % shown[:600])
        check('] 100% done.' in shown, 'terminal: no progress bar: %r' % shown[-400:])
    # Reading an archiver's choices makes its key, as in the window; no value is written.
    with open(registry, 'rb') as f:
        text = f.read()
    check(all(line in text for line in stored.splitlines()) and b'"otherParams"' not in text,
          'rar: the settings changed: %r' % text)


def failures_of_the_command_line(cli, work):
    source = os.path.join(work, 'source')
    os.makedirs(source)
    with open(os.path.join(source, 'a.txt'), 'w') as f:
        f.write('a')
    registry = os.path.join(work, 'settings.reg')
    empty = os.path.join(work, 'empty-path')
    os.makedirs(empty)
    cases = [
        # arguments, expected status, a fragment of standard error, PATH
        (['--source', 'source', '--archiver', 'ace', '--base', work + '/', '--target', 'r1',
          '--tag', 'Release-Name=R1'], 1,
         'ace.exe: program not found', empty),
        (['--source', 'source', '--archiver', '7z', '--base', work + '/', '--target', 'r2',
          '--tag', 'Release-Name=R2'], 1,
         '7zz: program not found', empty),
        (['--source', 'source', '--archiver', 'zip'], 2, '--archiver: zip not in {arj,rar,ace,7z}',
         None),
        (['--source', 'source', '--volume-size', 'big'], 2, '--volume-size', None),
        (['--source', 'source', '--compression', '-1'], 2, '--compression', None),
        (['--source', 'source', '--archiver', 'arj', '--volume-size', '1'], 2,
         '--volume-size 1 is not a choice of arj: 0 1440kb', None),
        (['--source', 'source', '--outer', 'toolong'], 2, "'toolong' is longer than 6", None),
        (['--source', 'source', '--jobs', '0'], 2, '--jobs', None),
        (['--source', 'source', '--tag', 'Nosuch=1'], 2, 'there is no tag named Nosuch', None),
        (['--source', 'source', '--release-notes', 'missing.txt'], 2, 'missing.txt', None),
        (['--archiver', 'arj'], 2, '--source is required', None),
        (['--source', 'nosuch'], 1, 'There is no folder', None),
    ]
    for args, status, fragment, path in cases:
        run = pack(cli, args, work, registry, path)
        err = run.stderr.decode('utf-8', 'replace')
        check(run.returncode == status and fragment in err,
              '%s: exit status %d, stderr %r' % (' '.join(args), run.returncode, err))
        check(run.stdout == b'', '%s: stdout %r' % (' '.join(args), run.stdout))
    check(not os.path.exists(os.path.join(work, 'r1', 'a.txt')), 'the source was touched')


def main():
    cli, standins = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if not shutil.which('arj') or not shutil.which('unzip') or not os.path.exists(
            os.path.join(standins, 'rar')):
        print('arj, unzip or the stand-in rar is missing; skipped')
        return 77
    for road in (lambda w: arj_road(cli, w), lambda w: rar_road(cli, standins, w),
                 lambda w: failures_of_the_command_line(cli, w)):
        work = tempfile.mkdtemp(prefix='veldrin-pack-')
        try:
            road(work)
        finally:
            shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
