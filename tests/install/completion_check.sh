#!/usr/bin/env bash
# Checks the bash completion of veldrin-cli against the real program, and against a stand-in
# whose help is laid out as a command-line parser library lays it out (one command a line,
# "Subcommands:", "-h,--help", "TEXT:{a,b}"), since the completion reads whatever the help shows.
# usage: completion_check.sh VELDRIN-CLI COMPLETION-SCRIPT
set -uo pipefail
program=$(realpath "$1")
# shellcheck source=/dev/null
source "$2"
compopt() { :; }  # only meaningful inside a real completion
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/cwd/folder" "$work/bin" && touch "$work/cwd/file.zip" "$work/cwd/two words.zip"
failed=0

# expect "WORDS BEFORE THE CURSOR|CURRENT WORD" "EXPECTED COMPLETIONS" ("_" for a blank in a name)
expect() {
    local line=$1 wanted=$2 got
    read -r -a COMP_WORDS <<<"${line%|*}"
    COMP_WORDS+=("${line#*|}")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _veldrin_cli
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' '/')
    wanted=$(tr ' ' '\n' <<<"$wanted" | grep . | tr '_' ' ' | sort | tr '\n' '/')
    if [[ $got != "$wanted" ]]; then
        echo "FAIL: '$line' completes to '$got', expected '$wanted'"
        failed=1
    fi
}

cd "$work/cwd" || exit 1
ln -s "$program" ../bin/veldrin-cli
PATH="$work/bin:$PATH"
expect "veldrin-cli|" "zip list verify pack check --help"
expect "veldrin-cli|c" "check"
expect "veldrin-cli|l" "list"
expect "veldrin-cli|v" "verify"
expect "veldrin-cli zip|--a" "--action"
expect "veldrin-cli zip|-" "--action --root --store-paths --relative-paths --store-volumes --dispose
        -r -0 -1 -2 -3 -4 -5 -6 -7 -8 -9 -h --help"
expect "veldrin-cli zip --action|" "replace update freshen"
expect "veldrin-cli zip --action|u" "update"
expect "veldrin-cli zip --root|" "folder"
expect "veldrin-cli zip -9 -r|f" "file.zip folder"
expect "veldrin-cli list|-" "--assume-bad -h --help"
expect "veldrin-cli pack --archiver|" "arj rar ace"
expect "veldrin-cli check --archiver|" "arj rar ace"
expect "veldrin-cli pack|--f" "--force"
expect "veldrin-cli pack --source|" "folder"
expect "veldrin-cli pack --release-notes|f" "file.zip folder"
expect "veldrin-cli list --assume-bad|fi" "file.zip"
expect "veldrin-cli list|t" "two_words.zip"

rm ../bin/veldrin-cli  # the link, not the program
cat >../bin/veldrin-cli <<'FAKE'
#!/bin/sh
if [ "$1" = --help ]; then cat <<'HELP'
The command line of the release packer
Usage: veldrin-cli [OPTIONS] SUBCOMMAND

Options:
  -h,--help                   Print this help message and exit

Subcommands:
  zip                         Writes an archive
  pack                        Makes a release
HELP
elif [ "$1" = pack ]; then cat <<'HELP'
Makes a release
Usage: veldrin-cli pack [OPTIONS] FOLDER

Positionals:
  FOLDER TEXT REQUIRED        The source folder

Options:
  -h,--help                   Print this help message and exit
  -a,--archiver TEXT:{arj,rar,ace}
                              The archiver
  --base DIR                  The base folder
HELP
fi
FAKE
chmod +x ../bin/veldrin-cli
expect "veldrin-cli|" "zip pack --help"
expect "veldrin-cli pack|-" "-h --help -a --archiver --base"
expect "veldrin-cli pack -a|" "arj rar ace"
expect "veldrin-cli pack --archiver|r" "rar"
expect "veldrin-cli pack --base|" "folder"
exit $failed
