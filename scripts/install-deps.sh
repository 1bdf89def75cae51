#!/bin/sh
# Installs the Debian packages that building, running and testing need,
# only when some are missing. Uses sudo when not run as root.
set -eu

packages="cmake g++ make qt6-base-dev qt6-base-private-dev libgl-dev libicu-dev fonts-liberation fonts-wine libgtest-dev \
xvfb xauth x11-utils x11-apps xdotool libx11-dev openbox strace clang clang-format libclang-rt-14-dev desktop-file-utils appstream dpkg-dev file lintian man-db \
qt6-translations-l10n librsvg2-bin imagemagick weston xwayland qt6-wayland gettext locales libc-l10n"

missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then
    sudo=""
else
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
# Another apt run (an unattended upgrade, a second checkout) may hold the
# lock for a while: wait for it rather than fail.
lock="-o DPkg::Lock::Timeout=600"
# shellcheck disable=SC2086
$sudo apt-get $lock update -q </dev/null
# shellcheck disable=SC2086
$sudo apt-get $lock install -y -q --no-install-recommends $missing </dev/null
