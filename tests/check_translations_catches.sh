#!/bin/bash
# The catalogue check itself: on a copy of the sources it passes, and once a
# text is marked in a file the catalogues have never seen, it fails on both
# the template and the translation.
#
# check_translations_catches.sh SOURCE_DIR WORK_DIR XGETTEXT_COMMAND...
set -u
source_dir=$1
work=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work/copy"
cp -r "$source_dir/po" "$source_dir/drill" "$source_dir/ui" "$source_dir/app" "$work/copy/" || exit 1
failures=0
verdict() { # $1: what; $2: 0 when it holds
    if [ "$2" -eq 0 ]; then
        echo "ok - $1"
    else
        sed 's/^/# /' "$work/check.log"
        echo "not ok - $1"
        failures=$((failures + 1))
    fi
}

bash "$here/check_translations.sh" "$work/copy" "$work/as-is" "$@" >"$work/check.log" 2>&1
verdict "the copy as it is passes" $?

cat >"$work/copy/ui/new_words.cpp" <<'SOURCE'
#include "app/messages.h"

const char* const kNewWords = tudod::N_("words that no catalogue has yet");
SOURCE
bash "$here/check_translations.sh" "$work/copy" "$work/new-words" "$@" >"$work/check.log" 2>&1
status=$?
[ "$status" -ne 0 ]
verdict "a text marked in a new file fails the check" $?
grep -q '^not ok - po/tudod.pot has every text' "$work/check.log"
verdict "the template is found lacking it" $?
grep -q '^not ok - po/hu.po translates every text' "$work/check.log"
verdict "the translation is found lacking it" $?
grep -q 'words that no catalogue has yet' "$work/check.log"
verdict "the text is named" $?
[ "$failures" -eq 0 ]
