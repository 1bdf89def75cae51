#!/bin/bash
# `cmake --install` puts the program, its desktop entry, its icon, its
# AppStream metadata and its manual page where a desktop looks for them, and
# the desktop's own validators accept them.
#
# check_install.sh BUILD_DIR APP_ID
set -u
# shellcheck source-path=SCRIPTDIR source=checks.sh
source "$(dirname "$0")/checks.sh"
checks_of_build "$@"

cmake --install "$build" --prefix "$work/usr" >/dev/null || exit 1
usr=$work/usr
desktop=$usr/share/applications/$id.desktop
metainfo=$usr/share/metainfo/$id.metainfo.xml
icon=$usr/share/icons/hicolor/32x32/apps/tudod.png
manual=$usr/share/man/man1/tudod.1

check "the program is installed" test -x "$usr/bin/tudod"
check "the desktop entry is valid" desktop-file-validate "$desktop"
check "the desktop entry starts the program with the folder chooser, following the folder" \
    grep -qx 'Exec=tudod --choose-folder --follow' "$desktop"
# The menu's right-click action: the same start, in rounds. Its Exec line is
# the action group's, whose Name lines tell it in both languages.
action=$(sed -n '/^\[Desktop Action rounds\]$/,/^\[/p' "$desktop")
check "the desktop entry offers its action in rounds" grep -qx 'Actions=rounds;' "$desktop"
check "the action in rounds starts the chooser, following the folder, in rounds" \
    grep -qx 'Exec=tudod --choose-folder --follow --round' <<<"$action"
check "the action in rounds is named in English" grep -qx 'Name=In rounds' <<<"$action"
check "the action in rounds is named in Hungarian" grep -qx 'Name\[hu\]=Körökben' <<<"$action"
# A desktop would offer the program for opening, or even open, any folder.
check "the desktop entry claims no file type" not grep -q '^MimeType=' "$desktop"
check "the desktop entry shows the installed icon" grep -qx 'Icon=tudod' "$desktop"
check "the AppStream metadata is valid, pedantically" \
    appstream_passes appstreamcli validate --pedantic --no-net "$metainfo"
check "the AppStream metadata and the desktop entry it names are valid together" \
    appstream_passes appstreamcli validate-tree --pedantic --no-net "$work"
check "the AppStream metadata names the installed icon" grep -q '<icon type="stock">tudod</icon>' "$metainfo"
check "the AppStream metadata tells its summary and description in Hungarian too" \
    sh -c "grep -q '<summary xml:lang=\"hu\">' '$metainfo' && grep -q '<p xml:lang=\"hu\">' '$metainfo'"
check "the AppStream metadata names the developer in both forms" \
    sh -c "grep -q '<developer_name>' '$metainfo' && grep -q '<developer id=' '$metainfo'"
check "the AppStream metadata names the licence" \
    grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo"
check "the icon is a 32 x 32 image in 16 colours" \
    sh -c "file -b '$icon' | grep -q '^PNG image data, 32 x 32, 4-bit colormap'"
for size in 16 22 24 48 64 128 256; do
    check "the icon is there at $size x $size" \
        sh -c "file -b '$usr/share/icons/hicolor/${size}x$size/apps/tudod.png' | grep -q '^PNG image data, $size x $size,'"
done
svg=$usr/share/icons/hicolor/scalable/apps/tudod.svg
check "the scalable icon is an SVG that renders" \
    sh -c "rsvg-convert --width 96 --height 96 '$svg' | file -b - | grep -q '^PNG image data, 96 x 96,'"
check "the example question files are installed" test -s "$usr/share/doc/tudod/examples/01_masodfoku.txt"

# Found beside the program under any prefix, such as ~/.local; the locale
# is the one the build makes for the tests.
check "the installed program finds its Hungarian catalogue" \
    speaks_hungarian "$usr/bin/tudod"
check "the installed program speaks English otherwise" \
    sh -c "env -u LANGUAGE LC_ALL=C.UTF-8 '$usr/bin/tudod' --help | head -n 1 | grep -qx 'Usage: tudod \[OPTION\] \[FOLDER\]'"

# groff's warnings, asked for as Debian's package checker asks, then the
# page as a reader sees it; the Hungarian page where man looks for it under
# a Hungarian locale.
hungarian=$usr/share/man/hu/man1/tudod.1
for page in "$manual" "$hungarian"; do
    LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" >/dev/null 2>"$work/man.log"
    check "the manual page ${page#"$usr"/} renders without warnings" test ! -s "$work/man.log"
    sed 's/^/# /' "$work/man.log"
done
rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$hungarian" 2>/dev/null)
for section in NÉV ÁTTEKINTÉS LEÍRÁS KAPCSOLÓK KÉRDÉSFÁJLOK BILLENTYŰK KÖRNYEZET FÁJLOK "KILÉPÉSI ÁLLAPOT"; do
    check "the Hungarian manual page has $section" grep -qx "$section" <<<"$rendered"
done
for option in --choose-folder --follow --round --help --version; do
    check "the Hungarian manual page tells of $option" grep -q -- "$option" <<<"$rendered"
done
rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$manual" 2>/dev/null)
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "QUESTION FILES" KEYS FILES "EXIT STATUS"; do
    check "the manual page has $section" grep -qx "$section" <<<"$rendered"
done
check "the manual page's NAME line is tudod's" grep -q '^ *tudod - ' <<<"$rendered"
for option in --choose-folder --follow --round --help --version; do
    check "the manual page tells of $option" grep -q -- "$option" <<<"$rendered"
done

[ "$failures" -eq 0 ]
