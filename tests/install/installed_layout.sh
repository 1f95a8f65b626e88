#!/usr/bin/env bash
# Installs the build into a temporary folder (DESTDIR) and runs the installed program there with
# a home of its own: the first start fills the user's folder ~/.local/share/veldrin with the
# default files and works in it; a later start keeps what the user changed there and brings back
# what the user deleted. The build tree's own program keeps working beside itself.
# usage: installed_layout.sh BUILD-FOLDER
set -uo pipefail
build=$(realpath "$1")
work=$(mktemp -d)
pid=
cleanup() {
    [[ -n $pid ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

DESTDIR="$work/root" cmake --install "$build" --prefix /usr >/dev/null || fail "cmake --install"
prefix="$work/root/usr"
data="$prefix/share/veldrin"
defaults=(clean/corvath98.nfo clean/file_id.diz otherfiles/tolva98.nfo banner.png)
for file in "${defaults[@]}"; do
    [[ -f $data/$file ]] || fail "$file is not installed in share/veldrin"
done
for program in "$prefix"/bin/*; do
    [[ $program == "$prefix/bin/veldrin" || $program == "$prefix/bin/veldrin-cli" ]] ||
        fail "bin/ holds $program"
done

unset XDG_DATA_HOME XDG_CONFIG_HOME VELDRIN_REGISTRY
export HOME="$work/home" QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME"
user="$HOME/.local/share/veldrin"

# start PROGRAM FILE FOLDER: starts the window program, waits until FILE exists and the
# program's current folder is FOLDER (initialisation copies the default files, then makes the
# program's folder the current one, before any window shows).
start() {
    "$1" >"$work/out.txt" 2>&1 &
    pid=$!
    for _ in $(seq 300); do
        [[ -e $2 ]] && break
        kill -0 "$pid" 2>/dev/null || { cat "$work/out.txt"; fail "$1 ended early"; }
        sleep 0.1
    done
    [[ -e $2 ]] || fail "$1 did not make $2"
    for _ in $(seq 100); do  # the current folder is set right after the copy
        cwd=$(readlink "/proc/$pid/cwd")
        [[ $cwd == "$3" ]] && break
        sleep 0.1
    done
    [[ $cwd == "$3" ]] || fail "$1 works in '$cwd', not in $3"
}
stop() { kill "$pid"; wait "$pid" 2>/dev/null; pid=; }

# First start: every default file is copied, byte for byte, and the program works in that folder.
start "$prefix/bin/veldrin" "$user/banner.png" "$user"
stop
for file in "${defaults[@]}"; do
    cmp -s "$data/$file" "$user/$file" || fail "$file was not copied into $user"
done

# The user changes one template and deletes the other: a second start keeps the change and
# brings back the deleted one.
echo "the user's own line" >>"$user/clean/corvath98.nfo"
changed=$(cat "$user/clean/corvath98.nfo")
rm "$user/clean/file_id.diz"
start "$prefix/bin/veldrin" "$user/clean/file_id.diz" "$user"
stop
[[ $(cat "$user/clean/corvath98.nfo") == "$changed" ]] || fail "the user's template was replaced"
cmp -s "$data/clean/file_id.diz" "$user/clean/file_id.diz" || fail "file_id.diz did not come back"

# The build tree's program is not an installation: it works beside itself and copies nothing.
rm -rf "$user"
start "$build/bin/veldrin" "$build/bin/clean/corvath98.nfo" "$build/bin"
stop
[[ -e $user ]] && fail "the build tree's program made $user"
echo "installed layout: all checks passed"
