#!/usr/bin/env bash
# Installs the build into a temporary folder (DESTDIR) and runs the installed program there with
# a home of its own: the first start fills the user's folder ~/.local/share/veldrin with the
# default files and leaves its current folder alone; a later start keeps what the user changed
# there and brings back what the user deleted; the installed veldrin-cli pack makes a release
# with Debian's arj from the user's templates into the default release folder below the user's
# folder, and the installed tree stays as it was installed. The build tree's own program keeps
# working beside itself.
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
command -v arj >/dev/null && command -v unzip >/dev/null || fail "arj or unzip is not installed"
# Every name below the installation with its size, time and mode: the installed programs write
# nothing there.
installed() { find "$work/root" -printf '%p %s %T@ %m\n' | sort; }
installed >"$work/installed.txt"

unset XDG_DATA_HOME XDG_CONFIG_HOME VELDRIN_REGISTRY
export HOME="$work/home" QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME/.config"
user="$HOME/.local/share/veldrin"
# The user's documents folder as the desktop's first login names it, not made yet.
echo 'XDG_DOCUMENTS_DIR="$HOME/Dokumente"' >"$HOME/.config/user-dirs.dirs"
visible="$HOME/Dokumente/Veldrin"

# start PROGRAM FILE FOLDER: starts the window program in FOLDER, waits until FILE exists and
# checks for a second that the program's current folder stays FOLDER (initialisation copies the
# default files and reads its relative settings against the user's folder, never changing the
# current folder).
start() {
    (cd "$3" && exec "$1") >"$work/out.txt" 2>&1 &
    pid=$!
    for _ in $(seq 300); do
        [[ -e $2 ]] && break
        kill -0 "$pid" 2>/dev/null || { cat "$work/out.txt"; fail "$1 ended early"; }
        sleep 0.1
    done
    [[ -e $2 ]] || fail "$1 did not make $2"
    for _ in $(seq 10); do
        cwd=$(readlink "/proc/$pid/cwd")
        [[ $cwd == "$3" ]] || fail "$1 works in '$cwd', not in $3"
        sleep 0.1
    done
}
stop() { kill "$pid"; wait "$pid" 2>/dev/null; pid=; }

# First start: every default file is copied, byte for byte.
started="$work/started"
mkdir -p "$started"
start "$prefix/bin/veldrin" "$user/banner.png" "$started"
stop
for file in "${defaults[@]}"; do
    cmp -s "$data/$file" "$user/$file" || fail "$file was not copied into $user"
done
[[ -L $user/output && $(readlink "$user/output") == "$visible" && -d $visible ]] ||
    fail "the default base folder $user/output is no link to the folder $visible"

# The user changes one template and deletes the other: a second start keeps the change and
# brings back the deleted one.
echo "the user's own line" >>"$user/clean/corvath98.nfo"
changed=$(cat "$user/clean/corvath98.nfo")
rm "$user/clean/file_id.diz"
start "$prefix/bin/veldrin" "$user/clean/file_id.diz" "$started"
stop
[[ $(cat "$user/clean/corvath98.nfo") == "$changed" ]] || fail "the user's template was replaced"
cmp -s "$data/clean/file_id.diz" "$user/clean/file_id.diz" || fail "file_id.diz did not come back"
[[ -z $(ls -A "$started") ]] || fail "the window wrote into the folder it was started in"

# The installed veldrin-cli pack, run from another folder with the settings of a new user (the
# hive below the temporary home): the templates and the additional file are the user's copies,
# and the release goes below the default base folder "output/" of the user's folder, which is the
# visible folder in the documents. Two volumes
# of 1440 KB from random bytes, a subfolder and a file without an extension.
echo "the user's own additional file" >>"$user/otherfiles/tolva98.nfo"
source="$work/source" elsewhere="$work/elsewhere"
mkdir -p "$source/docs/deep" "$elsewhere"
head -c 2000000 /dev/urandom >"$source/setup.exe"
printf 'read me first\n' >"$source/README"
head -c 5000 /dev/urandom >"$source/docs/deep/notes"
(cd "$elsewhere" && "$prefix/bin/veldrin-cli" pack --source ../source --archiver arj --yes \
    --tag "Release-Name=Installed Test") >"$work/pack.out" 2>"$work/pack.err" ||
    { cat "$work/pack.err"; fail "veldrin-cli pack failed"; }
release=$(tail -n 1 "$work/pack.out")
[[ $release == "$user/output/"*/ && $(dirname "$release") == "$user/output" ]] ||
    fail "the release folder is '$release', not below $user/output/"
[[ $(dirname "$(realpath "$release")") == "$visible" ]] ||
    fail "the release folder '$release' is not in $visible"
[[ -z $(ls -A "$elsewhere") ]] || fail "pack wrote into the folder it was run from"
[[ $(cat "$user/clean/corvath98.nfo") == "$changed" ]] || fail "pack replaced the user's template"
zips=("$release"*.zip)
[[ ${#zips[@]} == 2 && $(ls "$release" | wc -l) == 2 ]] ||
    fail "the release folder holds $(ls "$release" | tr '\n' ' ')"
unpacked="$work/unpacked" restored="$work/restored"
mkdir -p "$restored"
for zip in "${zips[@]}"; do
    unzip -tq "$zip" >/dev/null || fail "unzip -t rejects $zip"
    unzip -oq "$zip" -d "$unpacked" || fail "unzip $zip"
    grep -q "the user's own line" "$unpacked/corvath98.nfo" ||
        fail "the NFO of $zip is not made from the user's template"
    cmp -s "$user/otherfiles/tolva98.nfo" "$unpacked/tolva98.nfo" ||
        fail "$zip does not hold the user's additional file"
done
volumes=("$unpacked"/*.arj)
(cd "$restored" && arj x -v -y "${volumes[0]}" >/dev/null) || fail "arj x ${volumes[0]}"
diff -r "$source" "$restored" >/dev/null || fail "the restored release differs from the source"
installed | diff "$work/installed.txt" - || fail "the installed tree was written to"

# The build tree's program is not an installation: it works beside itself and copies nothing.
rm -rf "$user"
start "$build/bin/veldrin" "$build/bin/clean/corvath98.nfo" "$build/bin"
stop
[[ -e $user ]] && fail "the build tree's program made $user"
echo "installed layout: all checks passed"
