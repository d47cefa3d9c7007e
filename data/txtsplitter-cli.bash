# bash completion for txtsplitter-cli: its subcommands, their options and the values
# the options take; files and folders elsewhere.

_txtsplitter_cli() {
    local cur prev words cword split
    _init_completion -s || return

    local commands="split chapters chapter-split merge convert replace add size encoding detect"
    local encodings="auto gbk gb18030 big5 utf-8 utf-16le utf-16be"

    # The subcommand is the first word after the program's name.
    local command="" i
    for ((i = 1; i < cword; i++)); do
        if [[ ${words[i]} != -* ]]; then
            command=${words[i]}
            break
        fi
    done

    case $prev in
        --encoding)
            COMPREPLY=($(compgen -W "$encodings" -- "$cur"))
            return
            ;;
        --to)
            COMPREPLY=($(compgen -W "gbk gb18030 utf-8 utf-8-bom utf-16le" -- "$cur"))
            return
            ;;
        --eol)
            COMPREPLY=($(compgen -W "crlf lf" -- "$cur"))
            return
            ;;
        --rule)
            COMPREPLY=($(compgen -W "standard smart" -- "$cur"))
            return
            ;;
        --size | --count | --find | --with | --head | --tail | --pattern | --skip)
            # A number or a text of the user's own.
            return
            ;;
        --output)
            _filedir
            return
            ;;
    esac
    $split && return

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--help --version" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        fi
        return
    fi

    local options="--quiet --help"
    local progress="--progress --no-progress"
    case $command in
        split) options+=" --size --count --encoding $progress" ;;
        chapters) options+=" --encoding --rule --pattern --details" ;;
        chapter-split) options+=" --encoding --rule --pattern --pad --skip $progress" ;;
        merge) options+=" --output $progress" ;;
        convert) options+=" --encoding --to --eol $progress" ;;
        replace) options+=" --find --with --encoding $progress" ;;
        add) options+=" --head --tail --encoding $progress" ;;
        detect) options+=" --verbose" ;;
        size | encoding) ;;
        *) return ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi

    # The second operand of split and chapter-split is a folder; every other operand a file.
    local operands=0
    for ((i = i + 1; i < cword; i++)); do
        case ${words[i]} in
            --size | --count | --find | --with | --head | --tail | --pattern | --output | \
                --encoding | --to | --eol | --rule | --skip) ((i++)) ;;
            -*) ;;
            *) ((operands++)) ;;
        esac
    done
    if [[ ($command == split || $command == chapter-split) && $operands -ge 1 ]]; then
        _filedir -d
    else
        _filedir
    fi
} && complete -F _txtsplitter_cli txtsplitter-cli
