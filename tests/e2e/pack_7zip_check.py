#!/usr/bin/env python3
"""veldrin-cli pack end to end with the real 7-Zip: volumes, zips, and the source back.

usage: pack_7zip_check.py VELDRIN-CLI

Exits 77 (the test is skipped) when 7-Zip (7zz or 7z) or unzip is missing.
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import zipfile

from pack_check import check, failures, pack, release_zips, same_tree


def write_source(root):
    """5 MB of random data, which 1440 KB volumes cut into four, and a subfolder."""
    rng = random.Random(31)
    for name, data in {'data.bin': rng.randbytes(5_000_000),
                       'docs/readme.txt': b'read me\n'}.items():
        os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
        with open(os.path.join(root, name), 'wb') as f:
            f.write(data)


def restore(seven_zip, folder, names, work, inner):
    """Unzips every zip and lets 7-Zip extract the volumes; returns the folder it wrote."""
    unpacked, restored = os.path.join(work, 'unpacked'), os.path.join(work, 'restored')
    shutil.rmtree(unpacked, ignore_errors=True)
    shutil.rmtree(restored, ignore_errors=True)
    for name in names:
        with zipfile.ZipFile(os.path.join(folder, name)) as z:
            z.extractall(unpacked)
    x = subprocess.run([seven_zip, 'x', '-y', '-o' + restored,
                        os.path.join(unpacked, inner + '.7z.001')], capture_output=True)
    check(x.returncode == 0, '7z x failed: %s' % x.stdout[-500:])
    return restored


def seven_zip_road(cli, seven_zip, work):
    source = os.path.join(work, 'source')
    write_source(source)
    os.makedirs(os.path.join(work, 'base'))
    registry = os.path.join(work, 'settings.reg')
    run = pack(cli, ['--source', 'source', '--archiver', '7z', '--volume-size', '1440k',
                     '--base', 'base', '--tag', 'Release-Name=Some Great Game', '--yes'],
               work, registry)
    err = run.stderr.decode('utf-8', 'replace')
    if not check(run.returncode == 0, '7z: exit status %d: %s' % (run.returncode, err)):
        return
    folder = os.path.join(work, 'base', 'Some.Great.Game-CVT') + os.sep
    names = ['cvt-sg%02d.zip' % n for n in (1, 2, 3, 4)]
    check(sorted(os.listdir(folder)) == names, '7z: the release folder holds %s' %
          sorted(os.listdir(folder)))
    nfo, diz = release_zips(folder, names, ['cvt-sgg.7z.%03d' % n for n in (1, 2, 3, 4)],
                            ['tolva98.nfo'])
    check(b'Disks ......: 04' in nfo, '7z: the NFO does not say 04 disks')
    check(b'[xx/04]' in diz, '7z: file_id.diz is %r' % diz)
    check(same_tree(source, restore(seven_zip, folder, names, work, 'cvt-sgg')),
          '7z: the restored folder differs from the source')

    # Without recursion the subfolder stays out, though "*" matches it.
    flat = pack(cli, ['--source', 'source', '--archiver', '7z', '--no-recurse', '--base', 'base',
                      '--target', 'FLAT', '--inner', 'flat', '--outer', 'flat', '--yes'],
                work, registry)
    if check(flat.returncode == 0, '7z flat: exit status %d: %s' % (flat.returncode, flat.stderr)):
        flat_folder = os.path.join(work, 'base', 'FLAT')
        flat_names = sorted(os.listdir(flat_folder))
        restored = restore(seven_zip, flat_folder, flat_names, work, 'flat')
        check(sorted(os.listdir(restored)) == ['data.bin'],
              '7z flat: restored %s' % sorted(os.listdir(restored)))


def main():
    cli = os.path.abspath(sys.argv[1])
    seven_zip = shutil.which('7zz') or shutil.which('7z')
    if not seven_zip or not shutil.which('unzip'):
        print('7-Zip or unzip is missing; skipped')
        return 77
    work = tempfile.mkdtemp(prefix='veldrin-7z-')
    try:
        seven_zip_road(cli, seven_zip, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
