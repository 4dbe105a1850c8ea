# bash completion for gleanery. Every name comes from the program itself (its hidden __complete
# subcommand), so fields and formats are the plug-in's own.
_gleanery() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local program=${COMP_WORDS[0]} command='' i
    for ((i = 1; i < COMP_CWORD; i++)); do
        [[ ${COMP_WORDS[i]} == -* ]] || { command=${COMP_WORDS[i]}; break; }
    done
    local IFS=$'\n'
    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "$("$program" __complete commands 2>/dev/null)" -- "$cur"))
        return
    fi
    case $command in
    help)
        ((COMP_CWORD == i + 1)) && COMPREPLY=($(compgen -W "$("$program" __complete commands 2>/dev/null)" -- "$cur"))
        return ;;
    export) ;;
    *)
        # A library's file, unless an option follows the optional one; a server descriptor is typed.
        case $prev in
        --digikam | --shotwell | --darktable | --password-file)
            if [[ $cur != -* ]]; then
                compopt -o filenames 2>/dev/null
                COMPREPLY=($(compgen -f -- "$cur"))
                return
            fi ;;
        --digikam-server) return ;;
        esac
        COMPREPLY=($(compgen -W "$("$program" __complete options "$command" 2>/dev/null)" -- "$cur"))
        return ;;
    esac
    case $prev in
    --fields)
        # A comma-separated list: complete its last name, keeping the ones before.
        local before='' last=$cur
        if [[ $cur == *,* ]]; then before=${cur%,*},; last=${cur##*,}; fi
        COMPREPLY=($(compgen -P "$before" -W "$("$program" __complete fields 2>/dev/null)" -- "$last"))
        compopt -o nospace 2>/dev/null
        return ;;
    --format)
        COMPREPLY=($(compgen -W "$("$program" __complete formats 2>/dev/null)" -- "$cur"))
        return ;;
    --keyword-separator)
        # Separators hold spaces and backslashes: each is offered quoted for the shell.
        local separator
        while IFS= read -r separator; do
            [[ $separator == "$cur"* ]] && COMPREPLY+=("$(printf '%q' "$separator")")
        done < <("$program" __complete separators 2>/dev/null)
        return ;;
    -j | --jobs | --timeout | --min-rating | --since | --until) return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$("$program" __complete options export 2>/dev/null)" -- "$cur"))
    else
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
}
complete -F _gleanery gleanery
