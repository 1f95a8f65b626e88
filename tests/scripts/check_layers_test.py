#!/usr/bin/env python3
"""scripts/check-layers passes on the tree and fails on each kind of edge it must refuse.

Each case copies the tree's code folders into a temporary folder, adds one include (or folder)
and expects the check to fail naming it. Usage: check_layers_test.py SOURCE_ROOT
"""
import importlib.machinery
import os
import shutil
import subprocess
import sys
import tempfile

root = os.path.abspath(sys.argv[1])
script = os.path.join(root, "scripts", "check-layers")
layers = importlib.machinery.SourceFileLoader("check_layers", script).load_module()

# Each case: the file to write (relative to the copy), its text, and what the report must name.
REFUSED = [
    ("zip/Forbidden.cpp", '#include "release/TagFields.h"\n', "zip/ may not include"),
    ("shell/Forbidden.cpp", '#include "packaging/InnerBuild.h"\n', "shell/ may not include"),
    ("app/Forbidden.cpp", '#include "tools/Command.h"\n', "app/ may not include"),
    ("widgets/Forbidden.cpp", '#include "dialogs/AboutForm.h"\n', "widgets/ may not include"),
    ("release/Forbidden.cpp", "#include <QString>\n", "Qt-free but includes the Qt header"),
    ("plugins/Loader.cpp", '#include "platform/Files.h"\n', "plugins/: a folder of code"),
]


def run(tree):
    return subprocess.run([sys.executable, script, tree], capture_output=True, text=True)


def copy_of_tree(into):
    for entry in os.listdir(root):
        source = os.path.join(root, entry)
        if entry in layers.ALLOWED and os.path.isdir(source):
            shutil.copytree(source, os.path.join(into, entry))


failures = []
result = run(root)
if result.returncode != 0:
    failures.append(f"the tree itself fails:\n{result.stdout}")

for path, text, expected in REFUSED:
    with tempfile.TemporaryDirectory() as tree:
        copy_of_tree(tree)
        os.makedirs(os.path.dirname(os.path.join(tree, path)), exist_ok=True)
        with open(os.path.join(tree, path), "w") as out:
            out.write(text)
        result = run(tree)
        if result.returncode == 0 or expected not in result.stdout:
            failures.append(f"{path} ({text.strip()}) was not refused: {result.stdout!r}")

# A table that lets two folders include each other is refused before any file is read.
circle = layers.circle_in({"app": {"dialogs"}, "dialogs": {"widgets"}, "widgets": {"app"}})
if circle != ["app", "dialogs", "widgets", "app"]:
    failures.append(f"the circle app -> dialogs -> widgets -> app was not found: {circle}")
if layers.circle_in(layers.ALLOWED):
    failures.append("the tree's own table has a circle")

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
