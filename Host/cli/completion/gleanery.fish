# fish completion for gleanery. Every name comes from the program itself (its hidden __complete
# subcommand), so fields and formats are the plug-in's own.
function __gleanery_names
    set -l program (commandline -opc)[1]
    $program __complete $argv 2>/dev/null
end

# The fields, after the names already in the comma-separated list being typed.
function __gleanery_fields
    set -l before (string match -r -- '^.*,' (commandline -ct))
    # An empty list would make every name below empty too.
    set -q before[1]; or set before ''
    for name in (__gleanery_names fields)
        echo $before$name
    end
end

# Whether the word before the cursor is one of the options given.
function __gleanery_after
    set -l words (commandline -opc)
    contains -- $words[-1] $argv
end

function __gleanery_typing_option
    string match -q -- '-*' (commandline -ct)
end

complete -c gleanery -f
complete -c gleanery -n __fish_use_subcommand -a '(__gleanery_names commands)'
complete -c gleanery -n '__fish_seen_subcommand_from help' -a '(__gleanery_names commands)'
complete -c gleanery -n '__fish_seen_subcommand_from export; and __gleanery_after --fields' -a '(__gleanery_fields)'
complete -c gleanery -n '__fish_seen_subcommand_from export; and __gleanery_after --format' -a '(__gleanery_names formats)'
complete -c gleanery -n '__fish_seen_subcommand_from export; and __gleanery_after --keyword-separator' -a '(__gleanery_names separators)'
complete -c gleanery -n '__fish_seen_subcommand_from export; and __gleanery_after -o --output --files-from' -F
complete -c gleanery -n '__fish_seen_subcommand_from export; and __gleanery_typing_option' \
    -a '(__gleanery_names options export)'
complete -c gleanery -n '__fish_seen_subcommand_from export; and not __gleanery_typing_option; and not __gleanery_after --fields --format --keyword-separator -j --jobs --timeout --min-rating --since --until -o --output --files-from' -F
# The listings: their options, and a library's file after the options that take one.
for listing in albums tags
    complete -c gleanery -n "__fish_seen_subcommand_from $listing; and __gleanery_typing_option" \
        -a "(__gleanery_names options $listing)"
end
complete -c gleanery -n '__fish_seen_subcommand_from albums tags; and not __gleanery_typing_option; and __gleanery_after --digikam --shotwell --darktable --password-file' -F
