#!/usr/bin/env python3
"""The whole release road on the Windows code paths: veldrin-cli.exe pack under Wine.

usage: pack_road.py WINE VELDRIN-CLI.EXE CONSOLE-ARCHIVERS-FOLDER

The settings live in Wine's registry ($WINEPREFIX): this script imports them before the first
run, changes the archive type between the runs with `reg add`, and exports them after the last.
Each archiver (the console stand-ins arj.exe, rar.exe, ace.exe and 7z.exe, on PATH) packs a
source folder whose path holds blanks and a non-ASCII letter into a release folder below "Release
Packages", whose short form RAR is given. Checked: the command line each stand-in received, its
working folder and the console title it was started with, the release folder holding the
numbered zips only, each zip by unzip -t and Python's zipfile (its names in code page 437, the
volumes giving back the source), and the settings read back with their types.
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import zipfile

SETTINGS = 'HKEY_CURRENT_USER\\Software\\Morvane\\Tessik\\Settings'
TITLE = b'creating inner archives...'
EXTRA = 'l\u00e4smig.txt'  # the additional file; "ä" is 0xE4 in code page 1252, 0x84 in 437

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'e2e'))
from pack_check import check, failures  # noqa: E402


class Wine:
    def __init__(self, wine):
        self.wine = wine

    def run(self, *args, **kwargs):
        # Into files, not pipes: the wineserver that a first call starts would hold a pipe open,
        # and reading it to its end would wait for the server to quit.
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            done = subprocess.run([self.wine] + list(args), stdin=subprocess.DEVNULL, stdout=out,
                                  stderr=err, **kwargs)
            out.seek(0)
            err.seek(0)
            return subprocess.CompletedProcess(done.args, done.returncode, out.read(), err.read())

    def windows_path(self, unix_path):
        return self.run('winepath', '-w', unix_path).stdout.decode().strip()

    def short_path(self, windows_path):
        return self.run('winepath', '-s', windows_path).stdout.decode().strip()

    def reg(self, *args):
        run = self.run('reg', *args)
        check(run.returncode == 0, 'reg %s: %s' % (' '.join(args), run.stdout + run.stderr))


def reg_file(keys):
    """A .reg file's text of `keys`: {subkey: {name: value}}, an int as a DWORD."""
    lines = ['Windows Registry Editor Version 5.00', '']
    for key, values in keys.items():
        lines.append('[%s]' % '\\'.join(filter(None, [SETTINGS, key])))
        for name, value in values.items():
            if isinstance(value, int):
                lines.append('"%s"=dword:%08x' % (name, value))
            else:
                lines.append('"%s"="%s"' % (name, value.replace('\\', '\\\\')))
        lines.append('')
    return '\r\n'.join(lines) + '\r\n'


def read_reg_file(text):
    """The keys below SETTINGS of an exported .reg file, as reg_file takes them."""
    keys, values = {}, None
    for line in text.splitlines():
        if line.startswith('['):
            path = line[1:-1]
            values = keys.setdefault(path[len(SETTINGS) + 1:], {}) \
                if path.startswith(SETTINGS) else None
        elif values is not None and line.startswith('"'):
            name, _, value = line[1:].partition('"=')
            if value.startswith('dword:'):
                values[name] = int(value[6:], 16)
            elif value.startswith('"'):
                values[name] = value[1:-1].replace('\\\\', '\\')
            else:
                values[name] = ('other type', value)
    return keys


def write_source(source):
    """3 MB of random bytes, a file without an extension ("*.*" takes it too) and a subfolder;
    returns the bytes the archivers take, in their name order."""
    rng = random.Random(19)
    files = [('README', b'read me first\r\n'), ('setup.exe', rng.randbytes(3_000_000)),
             (os.path.join('sub', 'data.bin'), rng.randbytes(2000))]
    for name, data in files:
        os.makedirs(os.path.dirname(os.path.join(source, name)), exist_ok=True)
        with open(os.path.join(source, name), 'wb') as f:
            f.write(data)
    return b''.join(data for _, data in files)


def stand_in_runs(log):
    runs, run = [], {'arg': []}
    if not os.path.exists(log):
        return runs
    with open(log, 'rb') as f:
        for line in f.read().split(b'\n'):
            key, _, value = line.partition(b'=')
            if key == b'end':
                runs.append(run)
                run = {'arg': []}
            elif key == b'arg':
                run['arg'].append(value)
            elif key:
                run[key.decode()] = value
    return runs


def check_release(name, folder, zips, volumes, volume_size, source_bytes):
    """The release folder holds the numbered zips only; each passes unzip -t and holds its
    volume, the NFO, the file_id.diz and the additional file under code page 437 names; the
    volumes, cut to the volume size, give back the source."""
    listed = sorted(os.listdir(folder))
    check(listed == zips, '%s: the release folder holds %s, not %s' % (name, listed, zips))
    joined = b''
    for zip_name, volume in zip(zips, volumes):
        path = os.path.join(folder, zip_name)
        if not check(os.path.exists(path), '%s: %s is missing' % (name, zip_name)):
            continue
        test = subprocess.run(['unzip', '-tq', path], capture_output=True)
        check(test.returncode == 0, '%s: unzip -t %s: %s' % (name, zip_name, test.stdout))
        with zipfile.ZipFile(path) as z:
            # Without the UTF-8 flag zipfile decodes a name from code page 437: encoding it back
            # gives the bytes stored.
            raw = [(i.filename.encode('cp437'), i.flag_bits & 0x800) for i in z.infolist()]
            wanted = [(n.encode('cp437'), 0) for n in (volume, 'corvath98.nfo', 'file_id.diz',
                                                       EXTRA)]
            check(raw == wanted, '%s: %s holds %s, not %s' % (name, zip_name, raw, wanted))
            if volume in z.namelist():
                data = z.read(volume)
                if volume != volumes[-1]:
                    check(len(data) == volume_size, '%s: %s holds %d bytes' %
                          (name, volume, len(data)))
                joined += data
    check(joined == source_bytes, '%s: the volumes do not give back the source' % name)


def main():
    wine, cli, archivers = Wine(sys.argv[1]), sys.argv[2], os.path.abspath(sys.argv[3])
    if not shutil.which('unzip'):
        print('unzip is missing; skipped')
        return 77
    # 8.3 names, whose short forms are the names themselves (Wine makes up the short forms of
    # longer names from a hash, and those of test folders side by side can clash).
    for n in range(1, 1000):
        work = os.path.join(tempfile.gettempdir(), 'VW%d.%d' % (os.getpid() % 100000, n))
        try:
            os.mkdir(work)
            break
        except FileExistsError:
            continue
    try:
        return road(wine, cli, archivers, work)
    finally:
        wine.run('reg', 'delete', SETTINGS.rsplit('\\', 2)[0], '/f')
        shutil.rmtree(work, ignore_errors=True)


def road(wine, cli, archivers, work):
    source = os.path.join(work, 'My Source f\u00f6lder')
    source_bytes = write_source(source)
    os.makedirs(os.path.join(work, 'Release Packages'))
    os.makedirs(os.path.join(work, 'extras'))
    with open(os.path.join(work, 'extras', EXTRA), 'wb') as f:
        f.write(b'read me too\r\n')
    windows_work = wine.windows_path(work)
    windows_source = windows_work + '\\My Source f\u00f6lder'
    base = windows_work + '\\Release Packages\\'
    log = os.path.join(work, 'standins.log')

    # ARJ has no stored choices (its defaults); RAR and ACE have theirs.
    seeded = {
        '': {'CurrentVersion': '23', 'LastArchiver': 0, 'recurseFolders': 1,
             'packagedFolder': base, 'otherFile': windows_work + '\\extras\\' + EXTRA,
             'ShortName': 'CVT'},
        'archivers\\rar': {'otherParams': '-s', 'volumeSize': 1, 'compressionType': 5},
        'archivers\\ace': {'otherParams': '-s', 'volumeSize': 1, 'compressionType': 4},
    }
    wine.run('reg', 'delete', SETTINGS.rsplit('\\', 2)[0], '/f')
    seed = os.path.join(work, 'seed.reg')
    with open(seed, 'w', encoding='utf-16') as f:
        f.write(reg_file(seeded))
    wine.reg('import', wine.windows_path(seed))

    env = dict(os.environ, WINEPATH=wine.windows_path(archivers),
               VELDRIN_STANDIN_LOG=wine.windows_path(log))
    roads = [
        # archiver, target, the command line but the archive path, volume size, volumes
        ('arj', 'ARJ', 'arj.exe a -r -y -v1440 -m1 %s *.*', 1440,
         ['dr.arj', 'dr.a01', 'dr.a02']),
        ('rar', 'RAR', 'rar.exe a -r -y -v2880k -m5 -s %s *.*', 2880, ['dr.rar', 'dr.r00']),
        ('ace', 'ACE', 'ace.exe a -r -y -v2880 -m4 -s %s *.*', 2880, ['dr.ace', 'dr.c00']),
        # 7-Zip reads "*.*" as names with a dot, so it gets "*"; given dr.7z it writes dr.7z.001 on.
        ('7z', 'SEVENZIP', '7z.exe a -r -y -v1440k -mx5 %s *', 1440,
         ['dr.7z.001', 'dr.7z.002', 'dr.7z.003']),
    ]
    for index, (name, target, line, size, volumes) in enumerate(roads):
        # The archive type as the window stores it; the run takes it and that archiver's choices.
        wine.reg('add', SETTINGS, '/v', 'LastArchiver', '/t', 'REG_DWORD', '/d', str(index), '/f')
        run = wine.run(cli, 'pack', '--source', windows_source, '--target', target,
                       '--inner', 'dr', '--outer', 'cvt-dr', env=env, cwd=work)
        err = run.stderr.decode('cp1252', 'replace')
        if not check(run.returncode == 0, '%s: exit status %d: %s' % (name, run.returncode, err)):
            continue
        release = base + target + '\\'
        check(run.stdout.decode('cp1252').splitlines()[-1:] == [release],
              '%s: standard output %r' % (name, run.stdout))
        check('Running %s.exe to create inner files...' % name in err, '%s: %s' % (name, err))

        runs = stand_in_runs(log)
        if not check(len(runs) == index + 1, '%s: the stand-ins ran %d times' % (name, len(runs))):
            continue
        got = runs[-1]
        archive = release + 'dr.' + name
        if name == 'rar':  # the short form, unquoted; it must name the same folder
            short = wine.short_path(release)
            check(short != release and ' ' not in short, 'rar: the short form is %r' % short)
            archive = short + 'dr.rar'
        else:
            archive = '"%s"' % archive
        check(got.get('error', b'') == b'', '%s: the stand-in refused: %r' % (name, got))
        check(got.get('program') == name.encode(), '%s: %r ran' % (name, got.get('program')))
        expected = (line % archive).encode('cp1252')
        check(got.get('commandline') == expected,
              '%s: command line\n  %r\nnot\n  %r' % (name, got.get('commandline'), expected))
        check(got.get('cwd') == windows_source.encode('cp1252'),
              '%s: working folder %r' % (name, got.get('cwd')))
        # Wine gives a console program started without a terminal no console, so the title
        # cannot be read from one: the title the archiver was started with is checked.
        check(got.get('startup-title') == TITLE,
              '%s: started with the title %r' % (name, got.get('startup-title')))
        mask = line.rsplit(' ', 1)[1].encode()
        check(got['arg'][-2:] == [archive.strip('"').encode('cp1252'), mask],
              '%s: the archive path and the mask arrived as %r' % (name, got['arg'][-2:]))
        folder = os.path.join(work, 'Release Packages', target)
        check_release(name, folder, ['cvt-dr%02d.zip' % n for n in range(1, len(volumes) + 1)],
                      volumes, size * 1024, source_bytes)

    # The settings read back through Wine's registry with their types: the runs changed none and
    # wrote none; reading ARJ's choices made its key, as in the window.
    exported = os.path.join(work, 'exported.reg')
    wine.reg('export', SETTINGS, wine.windows_path(exported), '/y')
    with open(exported, encoding='utf-16') as f:
        stored = read_reg_file(f.read())
    wanted = dict(seeded, **{'archivers\\arj': {}, 'archivers\\7z': {}, 'archivers': {}})
    wanted[''] = dict(seeded[''], LastArchiver=3)
    check(stored == wanted, 'the settings read back as\n  %r\nnot\n  %r' % (stored, wanted))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
