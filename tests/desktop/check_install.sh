#!/bin/bash
# `cmake --install` puts the program, its desktop entry, its icon and its
# AppStream metadata where a desktop looks for them, and the desktop's own
# validators accept them.
#
# check_install.sh BUILD_DIR APP_ID
set -u

build=$1
id=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

# shellcheck source-path=SCRIPTDIR source=checks.sh
source "$(dirname "$0")/checks.sh"

cmake --install "$build" --prefix "$root/usr" >/dev/null || exit 1
usr=$root/usr
desktop=$usr/share/applications/$id.desktop
metainfo=$usr/share/metainfo/$id.metainfo.xml
icon=$usr/share/icons/hicolor/32x32/apps/tudod.png

check "the program is installed" test -x "$usr/bin/tudod"
check "the desktop entry is valid" desktop-file-validate "$desktop"
check "the desktop entry starts the program by its name" grep -qx 'Exec=tudod' "$desktop"
check "the desktop entry shows the installed icon" grep -qx 'Icon=tudod' "$desktop"
check "the AppStream metadata is valid" appstreamcli validate --no-net "$metainfo"
check "the AppStream metadata and the desktop entry it names are valid together" \
    appstreamcli validate-tree --no-net "$root"
check "the icon is a 32 x 32 image in 16 colours" \
    sh -c "file -b '$icon' | grep -q '^PNG image data, 32 x 32, 4-bit colormap'"
check "the example question files are installed" test -s "$usr/share/doc/tudod/examples/01_masodfoku.txt"

[ "$failures" -eq 0 ]
