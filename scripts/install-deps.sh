#!/bin/sh
# Installs the Debian packages that a target of the Makefile needs, only
# when some are missing. What the package needs is read from debian/, where
# it is said once: for building, its Build-Depends, of the nocheck profile
# for the program alone; for running, the package's Depends; for testing,
# all of its Build-Depends and the Depends of its autopkgtests
# (debian/tests/control). Named here are only the tools that the
# developers' own targets need beyond those.
#
#   scripts/install-deps.sh build        # make build: the program alone
#   scripts/install-deps.sh run          # make run: and what it runs with
#   scripts/install-deps.sh [test]       # make test: all of it
#   scripts/install-deps.sh PACKAGE...   # those packages
#
# What is installed is looked at with dpkg alone, so a second run that
# finds nothing missing asks apt nothing. Uses sudo when not run as root.
set -eu

source_dir=$(cd "$(dirname "$0")/.." && pwd)
control=$source_dir/debian/control
tests_control=$source_dir/debian/tests/control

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
# shellcheck disable=SC2086
apt_get() { $sudo apt-get $lock -y -q --no-install-recommends "$@" </dev/null; }

# field FILE NAME: the values of that field in every stanza of a deb822
# FILE, as one list, without comments and without substitutions and
# autopkgtest's "@" (the package itself).
field() {
    awk -v name="$2" '
        /^#/ { next }
        /^[^ \t]/ { within = (tolower($0) ~ "^" tolower(name) ":"); if (!within) next; sub(/^[^:]*:/, ",") }
        within { print }
    ' "$1" | tr '\n' ' ' | tr ',' '\n' | sed 's/\${[^}]*}//g; s/^ *//; s/ *$//' | grep -v '^@\{0,1\}$' |
        paste -sd, - | sed 's/,/, /g'
}

# The sanitizers' run time is that of the release's own clang (clang-14 on
# Debian 12, clang-19 on Debian 13): read its version from what `clang`
# depends on, installed, or else as apt has it.
clang_version() {
    depends=$(dpkg-query -W -f='${Depends}\n' clang 2>/dev/null) ||
        depends=$(apt-cache depends clang 2>/dev/null | sed -n 's/^ *Depends: //p')
    echo "$depends" | tr ',' '\n' | sed -n 's/^ *clang-\([0-9][0-9]*\)\( .*\)*$/\1/p' | head -n 1
}

# missing PACKAGE...: those that are not installed.
missing() {
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || printf ' %s' "$p"
    done
}

# build_depends [PROFILE]: the package's Build-Depends, with the
# build-essential set, for that build profile or for the full build.
build_depends() {
    if command -v dpkg-checkbuilddeps >/dev/null &&
        (cd "$source_dir" && dpkg-checkbuilddeps ${1:+-P "$1"} >/dev/null 2>&1); then
        return
    fi
    echo "Installing the Build-Depends of debian/control${1:+ (build profile $1)}"
    update
    apt_get build-dep ${1:+-P "$1"} "$source_dir"
}

# depends LIST: a list of packages, alternatives and versions as
# debian/control says them.
depends() {
    [ -n "$1" ] || return 0
    if command -v dpkg-checkbuilddeps >/dev/null &&
        (cd "$source_dir" && dpkg-checkbuilddeps -I -d "$1" >/dev/null 2>&1); then
        return
    fi
    echo "Installing: $1"
    update
    apt_get satisfy "$1"
}

# packages PACKAGE...: plain package names.
packages() {
    absent=$(missing "$@")
    [ -n "$absent" ] || return 0
    echo "Installing:$absent"
    update
    # shellcheck disable=SC2086
    apt_get install $absent
}

case "${1:-test}" in
build)
    build_depends nocheck
    ;;
run)
    build_depends nocheck
    depends "$(field "$control" Depends)"
    ;;
test)
    build_depends
    depends "$(field "$control" Depends), $(field "$tests_control" Depends)"
    clang=$(clang_version)
    if [ -z "$clang" ]; then
        update
        clang=$(clang_version)
    fi
    [ -n "$clang" ] || { echo "$0: this release has no clang package" >&2; exit 1; }
    # The developers' own tools: the formatter, the fuzzer's and the
    # sanitizers' compiler, and what the desktop checks drive and look at
    # the program with (X and Wayland servers, a window manager, the
    # desktop's validators, lintian, strace, gdb, FUSE, the session bus and
    # the accessibility bus, Qt's GTK theme with dconf's service for the
    # chooser's check, and xfwm4, beside openbox, for the boxes' titles).
    packages clang clang-format-19 "libclang-rt-$clang-dev" x11-utils x11-apps openbox xfwm4 strace gdb \
        desktop-file-utils appstream lintian man-db file imagemagick weston xwayland qt6-wayland \
        python3-fusepy fuse3 dbus dbus-daemon dbus-x11 at-spi2-core libglib2.0-bin \
        qt6-gtk-platformtheme dconf-service
    ;;
*)
    packages "$@"
    ;;
esac
