#!/usr/bin/env bash
# Checks the bash completion that veldrin-cli writes of itself, loaded as bash-completion loads
# it: each command line is split into words as bash splits it ("--opt=value" gives "--opt",
# "=" and "value") and completed at its end.
# usage: completion_check.sh COMPLETION-SCRIPT
set -uo pipefail
# shellcheck source=/dev/null
source /usr/share/bash-completion/bash_completion || { echo "bash-completion is missing"; exit 1; }
# shellcheck source=/dev/null
source "$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/folder" && touch "$work/file.zip" "$work/two words.zip"
cd "$work" || exit 1
failed=0

# expect "COMMAND LINE" "EXPECTED COMPLETIONS" ("_" for a blank in a name)
expect() {
    local line=$1 wanted=$2 got word
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMP_WORDS=()
    for word in $line; do
        while [[ $word == *=* ]]; do
            [[ -n ${word%%=*} ]] && COMP_WORDS+=("${word%%=*}")
            COMP_WORDS+=("=")
            word=${word#*=}
        done
        [[ -n $word ]] && COMP_WORDS+=("$word")
    done
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _veldrin_cli
    got=$(printf '%s\n' "${COMPREPLY[@]}" | grep . | sort | tr '\n' '/')
    wanted=$(tr ' ' '\n' <<<"$wanted" | grep . | tr '_' ' ' | sort | tr '\n' '/')
    if [[ $got != "$wanted" ]]; then
        echo "FAIL: '$line' completes to '$got', expected '$wanted'"
        failed=1
    fi
}

# Commands and options.
expect "veldrin-cli " "zip list verify pack check --help --help-all --version"
expect "veldrin-cli c" "check"
expect "veldrin-cli --v" "--version"
expect "veldrin-cli list -" "--assume-bad --json --help"
expect "veldrin-cli pack --j" "--jobs --json"
expect "veldrin-cli zip --a" "--action"
# Option values, also as --opt=value.
expect "veldrin-cli zip --action " "replace update freshen"
expect "veldrin-cli zip --action=f" "freshen"
expect "veldrin-cli pack --archiver " "arj rar ace 7z"
expect "veldrin-cli check --archiver=" "arj rar ace 7z"
expect "veldrin-cli pack --archiver=r" "rar"
expect "veldrin-cli pack --volume-size " "1440k 2880k 8000k 15000k"
expect "veldrin-cli check --volume-size=2" "2880k"
expect "veldrin-cli pack --compression " "0 1 2 3 4 5"
expect "veldrin-cli pack --jobs=" "$(seq 1 "$(nproc)" | tr '\n' ' ')"
expect "veldrin-cli pack --tag " ""
expect "veldrin-cli pack -q --inner=" ""
# Folders where a folder goes, files where a file goes, nothing where neither does.
expect "veldrin-cli pack --source " "folder"
expect "veldrin-cli pack --source=f" "folder"
expect "veldrin-cli zip --root f" "folder"
expect "veldrin-cli verify " "folder"
expect "veldrin-cli pack --release-notes f" "file.zip folder"
expect "veldrin-cli list --json fi" "file.zip"
expect "veldrin-cli list t" "two_words.zip"
expect "veldrin-cli zip -9 -r f" "file.zip folder"
expect "veldrin-cli pack --yes " ""
exit $failed
