#!/bin/bash
# Writes what Orca says while a learner drills by the keyboard alone, under
# Xvfb and openbox: a question posed by Enter on the list and by "Új felcsi",
# its crib revealed, the attempt judged Yes, then a Cancel. Orca runs
# without a speech server: its debug file has each utterance it would
# speak, and the entries of those and of the window's notices go to OUT
# (a notification shown on Qt 6.4, an announcement on Qt 6.8), with what
# cut speech short where Orca logs it (Orca 48: a key, or a focus move).
# Needs what the tests need and Debian's orca (not installed by the
# project's scripts: nothing else needs it). With TUDOD_ORCA_ROUND=1, the
# program drills three questions in rounds (--round) instead: three poses by
# "Új felcsi", each changing the title, then a fourth, whose round's box is
# closed by Enter.
#
# docs/orca-speech.sh OUT [TUDOD]    (default: build/app/tudod)
set -eu

top=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath "$1")
tudod=$(realpath "${2:-$top/build/app/tudod}")
command -v orca >/dev/null || { echo "orca is missing: apt-get install orca" >&2; exit 1; }
# Orca and the program meet on the session's bus.
if [ -z "${TUDOD_ORCA_BUS:-}" ]; then
    TUDOD_ORCA_BUS=1 exec dbus-run-session -- "$0" "$out" "$tudod"
fi
# shellcheck source-path=SCRIPTDIR source=../tests/desktop/xsession.sh
source "$top/tests/desktop/xsession.sh"

start_session 1024x768
cp "$top"/examples/*.txt "$session_dir"
log="$session_dir/orca.log"
# Orca runs once for each user, and another run's is not ours to end.
for _ in $(seq 300); do
    pgrep -x orca >/dev/null || break
    sleep 1
done
orca --debug-file "$log" >"$session_dir/orca.out" 2>&1 &
orca_pid=$!
# Its debug file is written in blocks: give it time to start.
sleep 8

options=()
if [ -n "${TUDOD_ORCA_ROUND:-}" ]; then
    rm "$session_dir"/*.txt
    cp "$top"/examples/0[1-3]_*.txt "$session_dir"
    options=(--round)
fi
(cd "$session_dir" && QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 exec "$tudod" "${options[@]}") >"$session_dir/tudod.out" 2>&1 &
app=$!
eventually 20 sh -c "xdotool search --onlyvisible --pid $app | grep -q ."
sleep 3

# press KEY...: each key, and time for Orca to speak.
press() {
    local key
    for key in "$@"; do
        xdotool key "$key"
        sleep 1.5
    done
}
# pose KEY: posed by KEY, and time for the whole task to be said before
# the next key cuts it short.
pose() {
    press "$1"
    sleep 4
}
if [ -n "${TUDOD_ORCA_ROUND:-}" ]; then
    # Forward four to "Új felcsi", posed; then back four to it from the
    # answer pane, where each pose sends the focus, three times more: the
    # last shows the round's box, and Enter closes it and poses.
    press Tab Tab Tab Tab
    pose space
    for _ in 1 2 3; do
        press shift+Tab shift+Tab shift+Tab shift+Tab
        pose space
    done
    pose Return
else
    # From the answer pane to the list, to its third name, and posed: the focus
    # goes back to the answer pane with the task.
    press Tab Tab Tab Down Down
    pose Return
    # Back four to "Új felcsi", posed again; back three to "Puskázok".
    press shift+Tab shift+Tab shift+Tab shift+Tab
    pose space
    press shift+Tab shift+Tab shift+Tab space
    # Past the scroll bar to "Megcsináltam": Yes, then Cancel.
    press Tab Tab space y space Escape
    sleep 2
fi

# Orca ends its speech on TERM, but may then hang: what it has written by
# then is kept, and the moves after the Cancel push the Cancel's part out.
press Tab Tab Tab Tab Tab Tab Tab Tab
kill "$orca_pid" 2>/dev/null || echo "Orca ended before its time" >&2
(sleep 15 && kill -KILL "$orca_pid" 2>/dev/null) &
wait "$orca_pid" 2>/dev/null || true
grep -q "Screen reader on" "$log" || { echo "Orca did not start:" >&2; cat "$session_dir/orca.out" >&2; exit 1; }
xdotool key alt+F4
(sleep 10 && kill "$app" 2>/dev/null) &
wait "$app" 2>/dev/null || true
# Whole entries: an utterance of several lines goes on past its first. Orca
# 48 logs an announcement's arrival once more with its priority appended,
# and an interruption of its speech with what made it (a key, input_event;
# a focus move, focus_manager) a few entries later.
awk '/^[0-9][0-9]:[0-9][0-9]:[0-9][0-9]/ {
    if (cut != "" && /Kill flash message/) {
        by = $0
        sub(/.*Kill flash message /, "", by)
        sub(/[.:].*/, "", by)
        print cut " (by " by ")"
        cut = ""
        keep = 0
        next
    }
    if (/DEFAULT: Interrupting presentation/) {
        if (cut != "")
            print cut
        cut = $0
        keep = 0
        next
    }
    keep = /SPEECH OUTPUT|showing for \[notification|EVENT MANAGER: object:announcement for .*\)$/
} keep' "$log" >"$out"
echo "wrote $out"
