#!/bin/bash
# The real program in sessions without a D-Bus session bus, as over ssh -X
# or in a bare X session, and without a runtime folder, as after su: run as
# a learner without privilege, with dbus-launch installed, it must write
# nothing (no ~/.dbus, no runtime folder in /tmp), start no other process
# and leave nothing running.
#
# The learner is uid 65534, a user that exists everywhere and owns nothing,
# so the check runs as root, which alone can switch to it; the program is
# a copy in a folder of the check's own, which the learner can read
# wherever the build lies. It all runs in a PID namespace of its own, so
# that "nothing left running" looks at the program's own descendants alone,
# a bus daemon that dbus-launch detaches with setsid among them, and not at
# the machine's other processes of that user; whatever is left ends with
# the namespace. As another user, or where no such namespace can be made,
# it skips.
#
# check_bare_session.sh TUDOD EXAMPLES_DIR
set -u

if [ "$#" -ne 2 ] && [ "${3:-}" != --in-namespace ]; then
    echo "usage: $(basename "$0") TUDOD EXAMPLES_DIR" >&2
    exit 2
fi
tudod=$(realpath "$1")
examples=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
learner=65534

if [ "${3:-}" != --in-namespace ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "skip: runs the program as the unprivileged user $learner, which only root can switch to"
        exit 77
    fi
    for tool in Xvfb setpriv dbus-launch unshare pgrep; do
        command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps.sh" >&2; exit 1; }
    done
    if ! getent passwd "$learner" >/dev/null; then
        echo "skip: this system has no user $learner"
        exit 77
    fi
    # unshare's --mount-proc would first make every mount private, which a
    # chroot refuses (its root is no mount point): /proc alone is, below.
    if ! why=$(unshare --pid --fork --mount --propagation unchanged \
        sh -c 'mount --make-private /proc && mount -t proc proc /proc' 2>&1); then
        echo "skip: no PID namespace of its own to run in: $why"
        exit 77
    fi
    # Should the check itself be ended (ctest's timeout), the namespace
    # ends with it.
    exec unshare --pid --fork --mount --propagation unchanged --kill-child "$BASH" "$0" "$tudod" "$examples" \
        --in-namespace
fi

# The namespace's own /proc, mounted where no other mount namespace sees it.
mount --make-private /proc && mount -t proc proc /proc || exit 1

# shellcheck source-path=SCRIPTDIR source=checks.sh
source "$here/checks.sh"
learner_name=$(getent passwd "$learner" | cut -d: -f1)
# In /tmp, which the learner may enter whatever TMPDIR names.
work=$(mktemp -d /tmp/tudod-bare.XXXXXX)
chmod 755 "$work"
xvfb=""
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
mkdir "$work/bin"
cp "$tudod" "$work/bin/tudod"
chmod 755 "$work/bin" "$work/bin/tudod"
program=$work/bin/tudod

: >"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do grep -q '[0-9]' "$work/display" && break; sleep 0.1; done
display=":$(head -n 1 "$work/display")"

# The learner's processes: in this namespace, those the program started.
learners_processes() { pgrep -u "$learner"; }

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
    chown -R "$learner" "$home" "$questions" ${runtime_env:+"$work/runtime"}
    local fallback="/tmp/runtime-$learner_name" fallback_before=absent
    [ -e "$fallback" ] && fallback_before=present
    # The subshell becomes the program: env, setsid (not a group leader
    # here, so it does not fork) and setpriv each exec the next.
    (cd "$questions" && exec env -i PATH=/usr/bin:/bin HOME="$home" DISPLAY="$display" LANG=C.UTF-8 \
        "${runtime_env[@]}" setsid setpriv --reuid="$learner" --regid="$learner" --clear-groups "$program") \
        >"$work/out" 2>&1 &
    local app=$!
    sleep 3
    check "$what: the program runs" test "$(readlink "/proc/$app/exe" 2>/dev/null)" = "$program"
    kill -TERM "$app" 2>/dev/null
    wait "$app"
    sleep 0.5
    check "$what: nothing written in the home folder" test -z "$(find "$home" -mindepth 1)"
    # Qt's words of its stand-in runtime folder in /proc included.
    check "$what: nothing printed" test ! -s "$work/out"
    if [ "$fallback_before" = absent ]; then
        check "$what: no runtime folder made in /tmp" test ! -e "$fallback"
    fi
    local left
    left=$(learners_processes)
    check "$what: nothing left running, no bus started" test -z "$left"
    if [ "$failures" -ne 0 ]; then
        sed 's/^/# /' "$work/out"
        [ -z "$left" ] || ps -o pid,args -p "${left//$'\n'/,}" | sed 's/^/# /'
    fi
    # shellcheck disable=SC2086 # one id a word
    [ -z "$left" ] || kill -KILL $left 2>/dev/null
}

bare_session "no bus, a runtime folder without one" runtime
bare_session "no bus and no runtime folder" none
[ "$failures" -eq 0 ]
