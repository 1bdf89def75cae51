#!/bin/bash
# The real program in sessions without a D-Bus session bus, as over ssh -X
# or in a bare X session, and without a runtime folder, as after su: run as
# a learner without privilege, with dbus-launch installed, it must write
# nothing (no ~/.dbus, no runtime folder in /tmp), start no other process
# and leave nothing running.
#
# check_bare_session.sh TUDOD EXAMPLES_DIR
set -u

tudod=$(realpath "$1")
examples=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=checks.sh
source "$here/checks.sh"

for tool in Xvfb setpriv dbus-launch; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps.sh" >&2; exit 1; }
done
work=$(mktemp -d)
chmod 755 "$work"
xvfb=""
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; pkill -9 -u "$learner" 2>/dev/null; rm -rf "$work"' EXIT

# A user that exists everywhere and owns nothing; CI runs as root.
learner=65534
if [ "$(id -u)" -ne 0 ]; then
    learner=$(id -u)
fi
learner_name=$(getent passwd "$learner" | cut -d: -f1)

: >"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do grep -q '[0-9]' "$work/display" && break; sleep 0.1; done
display=":$(head -n 1 "$work/display")"

as_learner() {
    if [ "$(id -u)" -eq 0 ]; then
        setpriv --reuid="$learner" --regid="$learner" --clear-groups "$@"
    else
        "$@"
    fi
}

# bare_session WHAT RUNTIME: the program for a few seconds, then closed, in
# a fresh home; RUNTIME is a runtime folder without a bus, or "none".
bare_session() {
    local what=$1 home="$work/home-$2" questions="$work/questions" runtime_env=()
    rm -rf "$home" "$questions"
    mkdir -p "$home" "$questions"
    cp "$examples"/*.txt "$questions"
    if [ "$2" != none ]; then
        mkdir -p "$work/runtime"
        chmod 700 "$work/runtime"
        runtime_env=("XDG_RUNTIME_DIR=$work/runtime")
    fi
    chown -R "$learner" "$home" "$questions" ${runtime_env:+"$work/runtime"} 2>/dev/null
    local fallback="/tmp/runtime-$learner_name" fallback_before=absent
    [ -e "$fallback" ] && fallback_before=present
    (cd "$questions" && exec env -i PATH=/usr/bin:/bin HOME="$home" DISPLAY="$display" LANG=C.UTF-8 \
        "${runtime_env[@]}" setsid "$BASH" -c "$(declare -f as_learner); learner=$learner; as_learner '$tudod'") \
        >"$work/out" 2>&1 &
    local app=$!
    sleep 3
    check "$what: the program runs" kill -0 "$app"
    pkill -TERM -u "$learner" -x tudod
    wait "$app"
    sleep 0.5
    check "$what: nothing written in the home folder" test -z "$(find "$home" -mindepth 1)"
    # Qt's words of its stand-in runtime folder in /proc included.
    check "$what: nothing printed" test ! -s "$work/out"
    if [ "$fallback_before" = absent ]; then
        check "$what: no runtime folder made in /tmp" test ! -e "$fallback"
    fi
    check "$what: nothing left running, no bus started" test -z "$(pgrep -u "$learner")"
    if [ "$failures" -ne 0 ]; then
        sed 's/^/# /' "$work/out"
        ps -u "$learner" -o pid,args | sed 's/^/# /'
    fi
}

bare_session "no bus, a runtime folder without one" runtime
bare_session "no bus and no runtime folder" none
[ "$failures" -eq 0 ]
