# bash completion for brennick-cli.
# The commands and options are read from the tool's own --help, so they stay
# in step with it. Paths complete to folders and .mdl files (any letter case);
# after "version", to any file.

# The options in a help text: the words starting with "-" in the first column
# of each line that starts with blanks and a "-".
_brennick_cli_options() {
    local line field word
    while IFS= read -r line; do
        [[ $line =~ ^[[:space:]]+(-[^[:space:]]*([[:space:]][^[:space:]]+)?) ]] || continue
        field=${BASH_REMATCH[1]}
        for word in ${field//,/ }; do
            [[ $word == -* ]] && printf '%s\n' "$word"
        done
    done
}

# The commands in a help text: the first word of each line of its
# "Subcommands:" (or "Commands:") list.
_brennick_cli_commands() {
    local line listing=0
    while IFS= read -r line; do
        if [[ ${line,,} =~ ^(sub)?commands: ]]; then
            listing=1
        elif ((listing)) && [[ $line =~ ^"  "([[:alpha:]][-[:alnum:]_]*) ]]; then
            # a command starts two blanks in; deeper lines continue its text
            printf '%s\n' "${BASH_REMATCH[1]}"
        elif ((listing)) && [[ $line =~ ^"   " ]]; then
            :
        else
            listing=0
        fi
    done
}

_brennick_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local program=${COMP_WORDS[0]}
    [[ $program == */* && -x $program ]] || program=brennick-cli

    local help commands command="" i word
    help=$("$program" --help 2>/dev/null)
    commands=$(_brennick_cli_commands <<<"$help")
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ $word != -* ]] && grep -qxF -- "$word" <<<"$commands"; then
            command=$word
            break
        fi
    done

    COMPREPLY=()
    if [[ $cur == -* ]]; then
        local options
        options=$(_brennick_cli_options <<<"$help")
        [[ -n $command ]] && options+=$'\n'$("$program" "$command" --help 2>/dev/null |
            _brennick_cli_options)
        # the main help lists each command's options too: offer each once
        options=$(sort -u <<<"$options")
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    elif [[ -z $command ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
    else
        compopt -o filenames 2>/dev/null
        if [[ $command == version ]]; then
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        else
            mapfile -t COMPREPLY < <(compgen -d -- "$cur"; compgen -f -X '!*.[mM][dD][lL]' -- "$cur")
        fi
    fi
}
complete -F _brennick_cli brennick-cli
