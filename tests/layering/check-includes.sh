#!/bin/sh
# The folders' includes point one way: program -> app -> ui -> (data, gridview) -> core; core/ and
# data/ use no Qt. Inside data/, in the order components, fetch, store, engine, access: a room
# includes only the rooms after it, and all of them the files directly in data/. Inside ui/: the grid's parts reach their grid only through
# GridRecords.h. The reader helper (accessreader/) sees only core/ and the answer's format. Prints every include against that and fails; usage: check-includes.sh SOURCE_DIR
cd "$1" || exit 2

# A folder's place in the order; an include may only go to the same place or a lower one.
place() {
    case "$1" in
    program/*) echo 60 ;; app/*) echo 50 ;; ui/*) echo 40 ;; gridview/*) echo 30 ;;
    data/components/*) echo 25 ;; data/fetch/*) echo 24 ;; data/store/*) echo 23 ;;
    data/engine/*) echo 22 ;; data/access/*) echo 21 ;; data/*) echo 20 ;; core/*) echo 10 ;;
    *) echo 0 ;;
    esac
}

failed=0
for file in $(find core data gridview ui app -name '*.h' -o -name '*.cpp' | sort); do
    from=$(place "$file")
    for inc in $(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file"); do
        to=$(place "$inc")
        [ "$to" -eq 0 ] && continue
        if [ "$to" -gt "$from" ]; then
            echo "$file includes $inc, which runs back up"
            failed=1
        fi
    done
done
for file in $(find core data -name '*.h' -o -name '*.cpp'); do
    if grep -q '^#include <Q' "$file"; then
        echo "$file uses Qt"
        failed=1
    fi
done
for file in $(find gridview -name '*.h' -o -name '*.cpp'); do
    if grep '^#include "' "$file" | grep -vq '^#include "gridview/'; then
        echo "$file reaches outside the grid view"
        failed=1
    fi
done
# The reader helper stands apart: its own files, core/, and of data/ only the answer's format, which
# depends on nothing.
for file in $(find accessreader -name '*.h' -o -name '*.cpp'); do
    for inc in $(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file"); do
        case "$inc" in
        accessreader/* | core/* | data/access/AnswerFormat.h) ;;
        *)
            echo "$file includes $inc, outside what the reader helper may see"
            failed=1
            ;;
        esac
    done
    if grep -q '^#include <Q' "$file"; then
        echo "$file uses Qt"
        failed=1
    fi
done
for inc in $(sed -n 's/^#include "\([^"]*\)".*/\1/p' data/access/AnswerFormat.h); do
    echo "data/access/AnswerFormat.h includes $inc: the reader helper's answer format depends on nothing"
    failed=1
done
for part in DataGridModel DataGridView DataGridDelegate; do
    if grep -q '^#include "ui/grid/DataGrid.h"' ui/grid/$part.h ui/grid/$part.cpp; then
        echo "ui/grid/$part reaches the grid itself, not GridRecords"
        failed=1
    fi
done
exit $failed
