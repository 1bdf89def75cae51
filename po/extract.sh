#!/bin/sh
# Writes the catalogue template from every C++ source of the program, found
# anew each time, so that a text marked in a new file is extracted without
# a list to keep.
#
# extract.sh SOURCE_DIR OUTPUT XGETTEXT_COMMAND...
set -eu
source_dir=$1
output=$2
shift 2
sources=$(mktemp)
trap 'rm -f "$sources"' EXIT
cd "$source_dir"
find drill ui app -type f \( -name '*.cpp' -o -name '*.h' \) | LC_ALL=C sort >"$sources"
"$@" --files-from="$sources" --output="$output"
