#!/bin/bash
# The Debian package that build_package.sh makes in BUILD_DIR/package, as
# Debian's own build would make it: its dependencies are the Debian
# packages it needs to run, and no tool it was built with; its program has
# Debian's hardening; Debian's package checker, lintian, finds nothing
# wrong with it, pedantically; and the package, the program and its
# AppStream release tell one version.
#
# check_package.sh BUILD_DIR APP_ID
set -u
# shellcheck source-path=SCRIPTDIR source=checks.sh
source "$(dirname "$0")/checks.sh"
checks_of_build "$@"

deb=$(find "$build/package" -maxdepth 1 -name 'tudod_*.deb')
check "one package is made" test "$(echo "$deb" | wc -w)" -eq 1
[ -f "$deb" ] || exit 1

# One package name a line, alternatives included, without versions.
depends=$(dpkg-deb -f "$deb" Depends | sed 's/[,|]/\n/g' | sed 's/(.*)//; s/ //g' | grep .)
echo "# Depends: $(dpkg-deb -f "$deb" Depends)"
check "it depends on Qt 6 widgets" grep -qx libqt6widgets6 <<<"$depends"
check "it depends on the fonts" grep -qx fonts-liberation <<<"$depends"
check "it depends on no development package or build tool" \
    not grep -E -- '-dev$|^(cmake|make|g\+\+.*|gcc.*|clang.*|binutils|pkg-config)$' <<<"$depends"
recommends=$(dpkg-deb -f "$deb" Recommends | sed 's/,/\n/g; s/ //g')
check "it recommends Qt's Wayland plugin, for a Wayland session without XWayland" grep -qx qt6-wayland <<<"$recommends"
check "it recommends Qt's translations" grep -qx qt6-translations-l10n <<<"$recommends"
# The names are those of packages this machine has installed, so Debian's.
installed() { dpkg-query -W "$1" >/dev/null 2>&1; }
for package in $(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/|.*//; s/(.*)//; s/ //g'); do
    check "$package is a Debian package" installed "$package"
done

contents=$(dpkg-deb -c "$deb" | awk '{ print $NF }')
for path in ./usr/bin/tudod "./usr/share/applications/$id.desktop" "./usr/share/metainfo/$id.metainfo.xml" \
    ./usr/share/icons/hicolor/{16x16,22x22,24x24,32x32,48x48,64x64,128x128,256x256}/apps/tudod.png \
    ./usr/share/icons/hicolor/scalable/apps/tudod.svg ./usr/share/man/man1/tudod.1.gz \
    ./usr/share/man/hu/man1/tudod.1.gz ./usr/share/locale/hu/LC_MESSAGES/tudod.mo \
    ./usr/share/doc/tudod/copyright ./usr/share/doc/tudod/changelog.gz; do
    check "it holds $path" grep -qx "$path" <<<"$contents"
done

version=$(dpkg-deb -f "$deb" Version)
mkdir "$work/root"
dpkg-deb -x "$deb" "$work/root"
check "the program's --version is the package's $version, with no display" \
    [ "$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$work/root/usr/bin/tudod" --version)" = "tudod $version" ]
check "the packaged program speaks Hungarian from its packaged catalogue" \
    speaks_hungarian "$work/root/usr/bin/tudod"
check "the AppStream release is the package's version" \
    grep -q "<release version=\"$version\"" "$work/root/usr/share/metainfo/$id.metainfo.xml"
check "the changelog's newest entry is the package's version" \
    sh -c "zcat '$work/root/usr/share/doc/tudod/changelog.gz' | head -n 1 | grep -qF 'tudod ($version)'"

description=$(dpkg-deb -f "$deb" Description)
check "the description names the folder argument" grep -q 'named on its command line' <<<"$description"
check "the description names the menu's folder chooser" grep -q "desktop's folder chooser" <<<"$description"
check "the program in the package is stripped" sh -c "file -b '$work/root/usr/bin/tudod' | grep -q ', stripped'"

# What Debian's hardening flags make of the program: full RELRO (its
# relocations read-only once they are bound, and all bound at start), the
# stack protector, and the C library's checked functions in place of those
# whose buffer size the compiler knows.
program=$work/root/usr/bin/tudod
dynamic=$(readelf -dW "$program")
check "the program binds immediately (FLAGS BIND_NOW)" grep -Eq '\(FLAGS\) +BIND_NOW' <<<"$dynamic"
check "the program binds immediately (FLAGS_1 NOW)" grep -Eq '\(FLAGS_1\) +Flags:.* NOW' <<<"$dynamic"
check "the program has a RELRO segment" sh -c "readelf -lW '$program' | grep -q GNU_RELRO"
symbols=$(readelf --dyn-syms -W "$program" | awk '{ sub(/@.*/, "", $8); print $8 }')
check "the program has the stack protector" grep -qx __stack_chk_fail <<<"$symbols"
check "the program calls fortified functions (__*_chk)" grep -Eqx '__[a-z0-9_]+_chk' <<<"$symbols"

# lintian at its most particular: no tag at all, but the one for AppStream,
# which stands for appstreamcli's verdict on the package's files and may
# fail on nothing but the missing homepage (see appstream_passes).
command -v lintian >/dev/null || { fail "lintian is there (scripts/install-deps.sh installs it)"; exit 1; }
lintian --pedantic --display-info --fail-on error,warning,info,pedantic "$deb" >"$work/lintian.log" 2>&1
status=$?
# As root it says that it would rather not be; that is no finding.
grep -v '^running with root privileges' "$work/lintian.log" | sed 's/^/# /'
tags=$(grep -E '^[EWIPX]: ' "$work/lintian.log")
if [ "$status" -ne 0 ] && [ -n "$tags" ] && ! grep -vq '^W: tudod: appstream-metadata-validation-failed' <<<"$tags"; then
    check "lintian passes the package, but for AppStream's missing homepage" \
        appstream_passes appstreamcli validate-tree --pedantic --no-net "$work/root"
else
    check "lintian passes the package, pedantically" [ "$status" -eq 0 ]
fi

[ "$failures" -eq 0 ]
