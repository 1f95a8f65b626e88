# Bash completion of veldrin-cli. Nothing about the commands is written down here: they and
# their options are read from the program's own help when a word is completed, so a new command
# or option completes as soon as `veldrin-cli --help` or `veldrin-cli COMMAND --help` shows it.
#
# What is read from the help text:
#   commands  the entries of its "Commands:" (or "Subcommands:") list: the first word of the
#             list's first line, of a line after a blank line, and of a line whose first word is
#             followed by two blanks (one entry a line)
#   options   every -x and --long word of the command's help, "-0..-9" standing for the ten
#   values    after OPTION, words written as "OPTION a|b|c" or "OPTION TEXT:{a,b,c}"; an option
#             followed by DIR takes a folder, by another upper-case word a file

_veldrin_cli_commands() {
    "$1" --help 2>/dev/null | awk '
        /^[A-Za-z ]*[Cc]ommands:/ { list = 1; first = 1; next }
        /^[^ ]/ { list = 0 }
        !list { next }
        /^[ \t]*$/ { first = 1; next }
        /^  [a-z][a-z0-9-]*([ \t]|$)/ && (first || /^  [a-z][a-z0-9-]*  /) { print $1 }
        { first = 0 }'
}

_veldrin_cli_options() {  # _veldrin_cli_options HELP-TEXT
    {
        printf '%s\n' "$1" |
            grep -oE '(^|[][ ,|(])--?[A-Za-z0-9][A-Za-z0-9-]*(\.\.-[0-9])?' |
            sed -E 's/^[][ ,|(]//' |
            awk -F'[.][.]-' 'NF == 2 { for (i = substr($1, 2); i <= $2; i++) print "-" i; next }
                             { print }'
        echo --help
    } | sort -u
}

# The words an option's value may take, "DIR", "FILE" for any file, or nothing. The option may
# be listed with its other names ("-a,--archiver TEXT").
_veldrin_cli_values() {  # _veldrin_cli_values HELP-TEXT OPTION
    local value
    value=$(printf '%s\n' "$1" |
        grep -oE -- "(^|[][ ,])$2(,--?[A-Za-z0-9-]+)*[ =][^] ]+" | head -n 1)
    value=${value##*[ =]}
    case $value in
        *:\{*\}) value=${value#*:\{}; value=${value%\}}; printf '%s\n' ${value//,/ } ;;
        *\|*) printf '%s\n' ${value//|/ } ;;
        DIR) echo DIR ;;
        [A-Z]*) echo FILE ;;
    esac
}

_veldrin_cli() {
    local program=${COMP_WORDS[0]} cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD - 1]} command="" word help values i
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ $word != -* ]]; then command=$word; break; fi
    done
    COMPREPLY=()

    if [[ -z $command ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_veldrin_cli_commands "$program") --help" -- "$cur")
        return
    fi
    help=$("$program" "$command" --help 2>/dev/null)
    if [[ $prev == -* ]]; then
        values=$(_veldrin_cli_values "$help" "$prev")
        case $values in
            "") ;;
            DIR) compopt -o filenames; mapfile -t COMPREPLY < <(compgen -d -- "$cur"); return ;;
            FILE) compopt -o filenames; mapfile -t COMPREPLY < <(compgen -f -- "$cur"); return ;;
            *) mapfile -t COMPREPLY < <(compgen -W "$values" -- "$cur"); return ;;
        esac
    fi
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_veldrin_cli_options "$help")" -- "$cur")
    else
        compopt -o filenames
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
}

complete -F _veldrin_cli veldrin-cli
