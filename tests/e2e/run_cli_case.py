#!/usr/bin/env python3
"""Runs one declarative veldrin-cli case in a fresh folder.

A case (JSON) gives the fixture ("files", "fifos" (named pipes), and "archives" made by
Python's zipfile as another tool would, "count" giving the entry count its end record claims), the "steps" (command arguments with the expected exit status, standard output
lines and standard error lines or fragments, files that must stay unchanged or absent) and the
resulting "expect" archives, compared by content: entries in order, their bytes and comments,
the archive comment, and acceptance by Python's zipfile and, when installed, unzip and 7z.
A step may first change the folder ("before", a list of operations: ["copy", FROM, TO],
["rename", FROM, TO], ["delete", NAME], ["flip", ZIP, ENTRY] to flip the middle byte of an
entry's data, ["sfv", NAME, ZIP...] to write an SFV file listing the ZIPs beside it with Python's zlib.crc32, where
"ZIP=CRC" lists that CRC instead), and may give "stdout_prefixes", one per expected line.
A step may also give "stderr_first" (the first line of standard error), "stderr_lacks"
(fragments that must not be there), "json" (standard output parsed by Python's json must be
this document), "env" (variables to set, null to unset; "VELDRIN_REGISTRY" is always set to
a file in the case's folder), "stdout_to" (a file standard output is opened on, such as
/dev/full), "program" ("veldrin" for the window program, whose path is the runner's third
argument; the step is left out without it) and "needs" (programs that must be on the path,
else the step is left out).
"{dir}" in any text stands for the case's folder.
"""
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import zipfile
import zlib


def data_of(desc, work):
    if isinstance(desc, str):
        return desc.replace('{dir}', work).encode('utf-8')
    if 'random' in desc:
        return random.Random(desc.get('seed', 0)).randbytes(desc['random'])
    if 'repeat' in desc:
        return (desc['repeat'] * desc['times']).encode('utf-8')
    if 'file' in desc:
        with open(os.path.join(work, desc['file']), 'rb') as f:
            return f.read()
    raise ValueError('unknown data: %r' % (desc,))


def make_archive(path, desc, work):
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        for e in desc['entries']:
            info = zipfile.ZipInfo(e['name'], (2020, 5, 17, 10, 20, 30))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.comment = e.get('comment', '').encode('utf-8')
            z.writestr(info, data_of(e['data'], work))
        z.comment = desc.get('comment', '').encode('utf-8')
    if 'count' in desc:  # the end record's two entry counts, as a miscounting tool left them
        with open(path, 'r+b') as f:
            f.seek(-22 - len(desc.get('comment', '').encode('utf-8')) + 8, 2)
            f.write(desc['count'].to_bytes(2, 'little') * 2)
    if 'truncate' in desc:
        with open(path, 'r+b') as f:
            f.truncate(os.path.getsize(path) - desc['truncate'])


def check_archive(path, desc, work, fail):
    try:
        z = zipfile.ZipFile(path)
    except Exception as e:  # noqa: BLE001 - any failure to open is the finding
        return fail('%s cannot be opened: %s' % (path, e))
    if z.testzip() is not None:
        return fail('%s: bad entry %s' % (path, z.testzip()))
    infos = z.infolist()
    expected = desc['entries']
    names = [i.filename for i in infos]
    wanted = [e['name'] for e in expected]
    if desc.get('any_order'):
        names, wanted = sorted(names), sorted(wanted)
    if names != wanted:
        return fail('%s holds %s, expected %s' % (path, names, wanted))
    for e in expected:
        info = z.getinfo(e['name'])
        if z.read(info) != data_of(e['data'], work):
            fail('%s: %s does not hold its bytes' % (path, e['name']))
        if info.comment != e.get('comment', '').encode('utf-8'):
            fail('%s: %s has comment %r' % (path, e['name'], info.comment))
    if z.comment != desc.get('comment', '').encode('utf-8'):
        fail('%s: archive comment %r' % (path, z.comment))
    if expected and shutil.which('unzip'):
        if subprocess.run(['unzip', '-tq', path], capture_output=True).returncode != 0:
            fail('unzip -t rejects %s' % path)
    if shutil.which('7z'):
        if subprocess.run(['7z', 't', path], capture_output=True).returncode != 0:
            fail('7z t rejects %s' % path)
    folder = os.path.dirname(path)
    leftovers = [n for n in os.listdir(folder) if '.tmp' in n]
    if leftovers:
        fail('temporary files left beside %s: %s' % (path, leftovers))


def substituted(value, work):
    """`value` with "{dir}" replaced in every text it holds."""
    if isinstance(value, str):
        return value.replace('{dir}', work)
    if isinstance(value, list):
        return [substituted(v, work) for v in value]
    if isinstance(value, dict):
        return {k: substituted(v, work) for k, v in value.items()}
    return value


def run_step(program, args, step, work):
    env = dict(os.environ, VELDRIN_REGISTRY=os.path.join(work, 'registry.reg'))
    for name, value in step.get('env', {}).items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = substituted(value, work)
    if 'stdout_to' not in step:
        return subprocess.run([program] + args, cwd=work, capture_output=True, text=True, env=env)
    with open(step['stdout_to'], 'w') as out:
        run = subprocess.run([program] + args, cwd=work, stdout=out, stderr=subprocess.PIPE,
                             text=True, env=env)
    run.stdout = ''
    return run


def change_folder(operation, work):
    kind, args = operation[0], [os.path.join(work, a) for a in operation[1:]]
    if kind == 'copy':
        shutil.copyfile(args[0], args[1])
    elif kind == 'rename':
        os.rename(args[0], args[1])
    elif kind == 'delete':
        os.remove(args[0])
    elif kind == 'flip':
        info = zipfile.ZipFile(args[0]).getinfo(operation[2])
        with open(args[0], 'r+b') as f:
            f.seek(info.header_offset + 26)
            lengths = f.read(4)
            at = (info.header_offset + 30 + int.from_bytes(lengths[:2], 'little') +
                  int.from_bytes(lengths[2:], 'little') + info.compress_size // 2)
            f.seek(at)
            byte = f.read(1)[0]
            f.seek(at)
            f.write(bytes([byte ^ 0x40]))
    elif kind == 'sfv':
        lines = ['; written by the test', ';']
        for item in operation[2:]:
            name, _, crc = item.partition('=')
            if not crc:
                with open(os.path.join(os.path.dirname(args[0]), name), 'rb') as f:
                    crc = '%08X' % zlib.crc32(f.read())
            lines.append('%s %s' % (name, crc))
        with open(args[0], 'wb') as f:
            f.write(''.join(line + '\r\n' for line in lines).encode('utf-8'))
    else:
        raise ValueError('unknown operation: %r' % (operation,))


def main():
    cli, case_path = sys.argv[1], sys.argv[2]
    window = sys.argv[3] if len(sys.argv) > 3 else None
    with open(case_path, encoding='utf-8') as f:
        case = json.load(f)
    failures = []

    def fail(message):
        failures.append(message)

    work = tempfile.mkdtemp(prefix='veldrin-e2e-')
    try:
        for name, desc in case.get('files', {}).items():
            path = os.path.join(work, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'wb') as f:
                f.write(data_of(desc, work))
            os.chmod(path, 0o644)  # the mode travels in the archive; not the umask's choice
        for name in case.get('fifos', []):
            os.mkfifo(os.path.join(work, name))
        for name, desc in case.get('archives', {}).items():
            os.makedirs(os.path.dirname(os.path.join(work, name)), exist_ok=True)
            make_archive(os.path.join(work, name), desc, work)

        for n, step in enumerate(case['steps'], 1):
            program = window if step.get('program') == 'veldrin' else cli
            if program is None or not all(shutil.which(p) for p in step.get('needs', [])):
                print('step %d (%s) left out: %s missing' %
                      (n, ' '.join(step['args']), step.get('program') or step['needs']))
                continue
            for operation in step.get('before', []):
                change_folder(operation, work)
            args = [a.replace('{dir}', work) for a in step['args']]
            kept = {}
            for name in step.get('unchanged', []):
                with open(os.path.join(work, name), 'rb') as f:
                    kept[name] = f.read()
            run = run_step(program, args, step, work)
            where = 'step %d (%s)' % (n, ' '.join(step['args']))
            if run.returncode != step.get('status', 0):
                fail('%s: exit status %d, expected %d; stderr: %s' %
                     (where, run.returncode, step.get('status', 0), run.stderr))
            out = run.stdout.splitlines()
            if 'stdout' in step and out != [s.replace('{dir}', work) for s in step['stdout']]:
                fail('%s: standard output %r' % (where, out))
            if 'stdout_prefixes' in step and (
                    len(out) != len(step['stdout_prefixes']) or
                    not all(line.startswith(p) for line, p in zip(out, step['stdout_prefixes']))):
                fail('%s: standard output %r' % (where, out))
            err = run.stderr.splitlines()
            if 'stderr' in step and err != [s.replace('{dir}', work) for s in step['stderr']]:
                fail('%s: standard error %r' % (where, err))
            for fragment in step.get('stderr_contains', []):
                if fragment.replace('{dir}', work) not in run.stderr:
                    fail('%s: standard error lacks %r: %r' % (where, fragment, run.stderr))
            for fragment in step.get('stderr_lacks', []):
                if fragment.replace('{dir}', work) in run.stderr:
                    fail('%s: standard error holds %r: %r' % (where, fragment, run.stderr))
            if 'stderr_first' in step and err[:1] != [substituted(step['stderr_first'], work)]:
                fail('%s: standard error starts %r' % (where, err[:1]))
            if 'json' in step:
                try:
                    document = json.loads(run.stdout)
                except ValueError as e:
                    fail('%s: standard output is no JSON document (%s): %r' %
                         (where, e, run.stdout))
                else:
                    if document != substituted(step['json'], work):
                        fail('%s: the document is %r' % (where, document))
            for name, before in kept.items():
                with open(os.path.join(work, name), 'rb') as f:
                    if f.read() != before:
                        fail('%s: %s changed' % (where, name))
            for name in step.get('absent', []):
                if os.path.exists(os.path.join(work, name)):
                    fail('%s: %s exists' % (where, name))

        for name, desc in case.get('expect', {}).items():
            check_archive(os.path.join(work, name), desc, work, fail)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    for message in failures:
        print('FAIL', message)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
