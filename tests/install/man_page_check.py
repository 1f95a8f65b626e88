#!/usr/bin/env python3
"""Checks the manual pages: each renders at 80 columns without a warning of man(1), and
veldrin-cli's page shows every command and option its --help shows.

usage: man_page_check.py VELDRIN-CLI VELDRIN-CLI-PAGE [OTHER-PAGE...]

The commands are the entries of the help's "Commands:" list, the options every -x and --long
word of the help and of each command's own --help. The page is rendered by man(1) as a reader
sees it, so a word that the formatting mangles counts as missing.
"""
import os
import re
import subprocess
import sys

OPTION = re.compile(r'(?<![\w-])--?[A-Za-z0-9][\w-]*')


def helptext(program, *args):
    return subprocess.run([program, *args, '--help'], check=True, capture_output=True,
                          text=True).stdout


def commands(text):
    """First words of the entries of the Commands: list (an entry starts the list or follows a
    blank line, or has its first word followed by two blanks)."""
    found, listing, first = [], False, False
    for line in text.splitlines():
        if re.match(r'^[A-Za-z ]*[Cc]ommands:', line):
            listing, first = True, True
            continue
        if line and not line.startswith(' '):
            listing = False
        if not listing:
            continue
        if not line.strip():
            first = True
            continue
        m = re.match(r'^  ([a-z][a-z0-9-]*)( |$)', line)
        if m and (first or re.match(r'^  [a-z][a-z0-9-]*  ', line)):
            found.append(m.group(1))
        first = False
    return found


def rendered(page, width):
    """The page as man(1) shows it, and its warnings."""
    env = dict(os.environ, MANWIDTH=str(width), LC_ALL='C.UTF-8')
    run = subprocess.run(['man', '--warnings', '-l', page], capture_output=True, text=True,
                         env=env)
    if run.returncode != 0:
        sys.exit('man -l %s failed: %s' % (page, run.stderr))
    return run.stdout, run.stderr


def main(program, page, *others):
    for each in (page,) + others:
        _, warnings = rendered(each, 80)
        if warnings:
            sys.exit('%s renders with warnings:\n%s' % (each, warnings))
    top = helptext(program)
    names = commands(top)
    if not names:
        sys.exit('no commands found in the help text:\n' + top)
    words = set(names) | set(OPTION.findall(top))
    for name in names:
        words |= set(OPTION.findall(helptext(program, name)))
    shown, _ = rendered(page, 200)
    shown_words = set(OPTION.findall(shown)) | set(re.findall(r'\b[a-z][a-z0-9-]*', shown))
    missing = sorted(words - shown_words)
    if missing:
        sys.exit('the manual page lacks: ' + ' '.join(missing) + '\n--- page:\n' + shown)
    print('the manual pages render without warnings; veldrin-cli\'s shows all of: ' +
          ' '.join(sorted(words)))


if __name__ == '__main__':
    main(*sys.argv[1:])
