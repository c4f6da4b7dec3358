#!/bin/sh
# Every message of ours is translated: lupdate collects the messages of the sources into a copy of
# each translation file, as `cmake --build BUILD --target update_translations` would, and a message
# that is new (left "unfinished"), or whose translation lacks one of the source's %1, %2, ..., fails
# the check with its text. The tree's files are not touched.
# Usage: check-translations.sh LUPDATE SOURCE_DIR [LUPDATE_OPTION]...
lupdate=$1
source=$2
shift 2
work=$(mktemp -d "${TMPDIR:-/tmp}/gl-translations.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
failed=0
for ts in "$source"/translations/*.ts; do
    copy=$work/$(basename "$ts")
    cp "$ts" "$copy"
    (cd "$source" && "$lupdate" "$@" core data ui app program -ts "$copy") >"$work/lupdate.log" 2>&1 ||
        { cat "$work/lupdate.log"; exit 1; }
    # One record a message: its source, its translation and whether it is finished.
    awk -v file="$(basename "$ts")" 'BEGIN { RS = "</message>"; bad = 0 }
        /<source>/ {
            source = $0; sub(/.*<source>/, "", source); sub(/<\/source>.*/, "", source)
            translation = $0; sub(/.*<translation[^>]*>/, "", translation); sub(/<\/translation>.*/, "", translation)
            if ($0 ~ /type="unfinished"/ || translation == "") {
                print file ": not translated: " source; bad = 1; next
            }
            rest = source
            while (match(rest, /%[1-9]/)) {
                mark = substr(rest, RSTART, 2)
                if (index(translation, mark) == 0) { print file ": " mark " missing from the translation of: " source; bad = 1 }
                rest = substr(rest, RSTART + 2)
            }
        }
        END { exit bad }' "$copy" || failed=1
done
[ "$failed" = 0 ] && echo "every message is translated in $(ls "$source"/translations/*.ts | wc -l) files"
exit $failed
