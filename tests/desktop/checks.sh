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
