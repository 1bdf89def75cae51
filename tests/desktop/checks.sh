# shellcheck shell=bash
# Named checks that report "ok - ..." or "not ok - ..." and carry on, so
# that one run shows every failure. Sourced by the scripts here.

failures=0
pass() { echo "ok - $*"; }
fail() {
    echo "not ok - $*"
    failures=$((failures + 1))
}
# check WHAT COMMAND...: passes when COMMAND succeeds.
check() {
    local what=$1
    shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}
not() { ! "$@"; }

# checks_of_build BUILD_DIR APP_ID: the opening of the checks of what a
# build installs and packages. Sets build, id and work, a folder of their
# own that goes with the script.
# shellcheck disable=SC2034 # the sourcing script uses them
checks_of_build() {
    if [ "$#" -ne 2 ]; then
        echo "usage: $(basename "$0") BUILD_DIR APP_ID" >&2
        exit 2
    fi
    build=$1
    id=$2
    work=$(mktemp -d)
    # shellcheck disable=SC2064 # the folder is known now
    trap "rm -rf '$work'" EXIT
}

# speaks_hungarian PROGRAM: its help begins in Hungarian under the Hungarian
# locale that the build makes for the tests (tests/CMakeLists.txt): glibc
# 2.41 takes no LANGUAGE under C.UTF-8 (HACKING.md, "Platform quirks").
speaks_hungarian() {
    env -u LANGUAGE LOCPATH="$build/tests/locales" LC_ALL=hu_HU.UTF-8 "$1" --help | head -n 1 |
        grep -qxF 'Használat: tudod [KAPCSOLÓ] [MAPPA]'
}

# appstream_passes COMMAND...: an appstreamcli validation passes, or fails
# on nothing but the missing homepage. AppStream 1.0 (Debian 13) warns when
# there is no homepage, 0.16 (Debian 12) does not; the project has no public
# address yet, and any other error or warning still fails (HACKING.md, "Platform quirks").
appstream_passes() {
    local out status
    out=$("$@" 2>&1)
    status=$?
    sed 's/^/# /' <<<"$out"
    [ "$status" -eq 0 ] && return 0
    grep -Eq '^ *W: [^ ]*: url-homepage-missing$' <<<"$out" \
        && ! { grep -E '^ *[EW]: ' <<<"$out" | grep -vq ': url-homepage-missing$'; }
}
