#!/bin/bash
# CPack makes a Debian package of the program whose dependencies are the
# Debian packages it needs to run, and no tool it was built with.
#
# check_package.sh BUILD_DIR APP_ID
set -u

build=$1
id=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# shellcheck source-path=SCRIPTDIR source=checks.sh
source "$(dirname "$0")/checks.sh"

if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1; then
    cat "$out/cpack.log"
    exit 1
fi
deb=$(find "$out" -maxdepth 1 -name 'tudod_*.deb')
check "one package is made" test "$(echo "$deb" | wc -w)" -eq 1
[ -f "$deb" ] || exit 1

# One package name a line, alternatives included, without versions.
depends=$(dpkg-deb -f "$deb" Depends | sed 's/[,|]/\n/g' | sed 's/(.*)//; s/ //g' | grep .)
echo "# Depends: $(dpkg-deb -f "$deb" Depends)"
check "it depends on Qt 6 widgets" grep -qx libqt6widgets6 <<<"$depends"
check "it depends on the fonts" grep -qx fonts-liberation <<<"$depends"
check "it depends on no development package or build tool" \
    not grep -E -- '-dev$|^(cmake|make|g\+\+.*|gcc.*|clang.*|binutils|pkg-config)$' <<<"$depends"
# The names are those of packages this machine has installed, so Debian's.
installed() { dpkg-query -W "$1" >/dev/null 2>&1; }
for package in $(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/|.*//; s/(.*)//; s/ //g'); do
    check "$package is a Debian package" installed "$package"
done

contents=$(dpkg-deb -c "$deb" | awk '{ print $NF }')
for path in ./usr/bin/tudod "./usr/share/applications/$id.desktop" "./usr/share/metainfo/$id.metainfo.xml" \
    ./usr/share/icons/hicolor/32x32/apps/tudod.png; do
    check "it holds $path" grep -qx "$path" <<<"$contents"
done

[ "$failures" -eq 0 ]
