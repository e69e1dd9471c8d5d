# Bash completion for quellory-db: its commands, each command's options, the values of --format, and files.
_quellory_db()
{
    local current=${COMP_WORDS[COMP_CWORD]} previous=${COMP_WORDS[COMP_CWORD - 1]} command=${COMP_WORDS[1]}
    if [ "$COMP_CWORD" -eq 1 ]; then
        mapfile -t COMPREPLY < <(compgen -W "create import export where backup restore sync find query --help --version" -- "$current")
        return
    fi
    case $previous in
        --format)
            case $command in
                find) mapfile -t COMPREPLY < <(compgen -W "plain vcf json" -- "$current") ;;
                export) mapfile -t COMPREPLY < <(compgen -W "vcf csv html pdf" -- "$current") ;;
                *) mapfile -t COMPREPLY < <(compgen -W "vcf csv" -- "$current") ;;
            esac
            return
            ;;
        --vcard)
            mapfile -t COMPREPLY < <(compgen -W "3.0 4.0" -- "$current")
            return
            ;;
        --password-command)
            mapfile -t COMPREPLY < <(compgen -c -- "$current")
            return
            ;;
        --sample | --url | --user | --allow-host)
            [ "$command" = where ] || return
            ;;
    esac
    local options
    case $command in
        create) options="--sample" ;;
        import) options="--into --format" ;;
        export) options="--from --format --force --excel --vcard" ;;
        where) options="--sample" ;;
        backup) options="--to" ;;
        restore) options="--yes" ;;
        sync) options="--url --user --password-command --password-keyring --store-password-in-keyring --allow-mass-delete --dry-run --status --allow-host --ca-file" ;;
        find) options="--from --format" ;;
        query) options="--from" ;;
        *) return ;;
    esac
    if [[ $current == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$current")
    elif [ "$command" != where ] && { [ "$command" != find ] && [ "$command" != query ] || [[ $previous == --from ]]; }; then
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$current")
    fi
}
complete -F _quellory_db quellory-db
