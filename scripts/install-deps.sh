#!/bin/sh
# Installs the Debian packages that building, running and testing need, or
# those named as arguments, only when some are missing. Uses sudo when not
# run as root.
set -eu

if [ "$(id -u)" -eq 0 ]; then
    sudo=""
else
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
# Another apt run (an unattended upgrade, a second checkout) may hold the
# lock for a while: wait for it rather than fail.
lock="-o DPkg::Lock::Timeout=600"
updated=""
update() {
    [ -n "$updated" ] && return
    # shellcheck disable=SC2086
    $sudo apt-get $lock update -q </dev/null
    updated=yes
}

# The sanitizers' run time is that of the release's own clang (clang-14 on
# Debian 12, clang-19 on Debian 13): read its version from what `clang`
# depends on, installed or not.
clang_version() {
    {
        dpkg-query -W -f='${Depends}\n' clang 2>/dev/null || true
        apt-cache depends clang 2>/dev/null | sed -n 's/^ *Depends: //p'
    } | tr ',' '\n' | sed -n 's/^ *clang-\([0-9][0-9]*\)\( .*\)*$/\1/p' | head -n 1
}

if [ $# -gt 0 ]; then
    packages="$*"
else
    clang=$(clang_version)
    if [ -z "$clang" ]; then
        update
        clang=$(clang_version)
    fi
    [ -n "$clang" ] || { echo "$0: this release has no clang package" >&2; exit 1; }
    packages="build-essential cmake g++ make qt6-base-dev qt6-base-private-dev libgl-dev libicu-dev fonts-liberation fonts-wine \
libgtest-dev xvfb xauth x11-utils x11-apps xdotool libx11-dev openbox strace clang clang-format-19 libclang-rt-$clang-dev \
desktop-file-utils appstream dpkg-dev debhelper file lintian man-db qt6-translations-l10n librsvg2-bin imagemagick weston \
xwayland qt6-wayland gettext locales libc-l10n python3-fusepy fuse3 dbus-x11 gdb \
dbus at-spi2-core libglib2.0-bin qt6-gtk-platformtheme dconf-service"
fi

missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

echo "Installing:$missing"
update
# shellcheck disable=SC2086
$sudo apt-get $lock install -y -q --no-install-recommends $missing </dev/null
