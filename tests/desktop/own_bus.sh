# shellcheck shell=bash
# Sourced first by a check that runs on a session bus of its own: the
# script runs again on one, with the bus's own services (the accessibility
# bus, dconf) keeping their files in a home of their own rather than in the
# caller's, and ends with the run's status. Inside, it returns at once.
#
# on_own_bus MARK SCRIPT ARGS...: MARK is the variable set inside.
on_own_bus() {
    local mark=$1 script=$2 tool bus_home status
    shift 2
    [ -z "${!mark:-}" ] || return 0
    for tool in dbus-run-session gdbus; do
        command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps.sh" >&2; exit 1; }
    done
    bus_home=$(mktemp -d)
    env "$mark=1" HOME="$bus_home" XDG_RUNTIME_DIR="$bus_home" dbus-run-session -- bash "$script" "$@"
    status=$?
    rm -rf "$bus_home"
    exit "$status"
}
