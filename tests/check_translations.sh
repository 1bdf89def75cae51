#!/bin/bash
# The catalogues keep up with the code: po/tudod.pot holds exactly the texts
# that the sources wrap now, in any file of the program, and every language
# of po/LINGUAS translates each of them.
#
# check_translations.sh SOURCE_DIR WORK_DIR XGETTEXT_COMMAND...
set -u
source_dir=$1
work=$2
shift 2
cd "$source_dir" || exit 1
mkdir -p "$work"
if ! sh po/extract.sh . "$work/current.pot" "$@" 2>"$work/extract.log"; then
    cat "$work/extract.log" >&2
    exit 1
fi
failures=0
check() {
    local what=$1
    shift
    if "$@" >"$work/check.log" 2>&1; then
        echo "ok - $what"
    else
        sed 's/^/# /' "$work/check.log"
        # msgcmp names a missing text by its line only: show the text.
        sed -n 's/^\(.*\.pot\):\([0-9]*\): this message is used but not defined.*/\1 \2/p' "$work/check.log" |
            while read -r file line; do
                awk -v at="$line" '/^msgid / { from = NR; text = "" } NR >= from && NR < at { text = text " " $0 }
                    NR == at { print "#   missing:" text; exit }' "$file"
            done
        echo "not ok - $what"
        failures=$((failures + 1))
    fi
}
check "po/tudod.pot has every text of the sources (cmake --build build --target pot)" \
    msgcmp --use-untranslated po/tudod.pot "$work/current.pot"
check "po/tudod.pot has no text the sources no longer have" \
    msgcmp --use-untranslated "$work/current.pot" po/tudod.pot
while read -r language; do
    case $language in '' | '#'*) continue ;; esac
    check "po/$language.po translates every text" msgcmp "po/$language.po" "$work/current.pot"
done <po/LINGUAS
[ "$failures" -eq 0 ]
