#!/bin/bash
# The window in a Wayland session, under weston (its X11 back end in a
# private Xvfb, with XWayland): it opens through XWayland where that runs,
# on Wayland itself where it does not, and as the learner's
# QT_QPA_PLATFORM says where that is set. Qt's Wayland plugin reports what
# it asks of the compositor with WAYLAND_DEBUG, so a window opened natively
# shows as its title request.
#
# check_wayland.sh TUDOD EXAMPLES_DIR
set -u

tudod=$(realpath "$1")
examples=$(realpath "$2")
# shellcheck source-path=SCRIPTDIR source=xsession.sh
source "$(dirname "$0")/xsession.sh"
# shellcheck source-path=SCRIPTDIR source=checks.sh
source "$(dirname "$0")/checks.sh"
app=""
weston_pid=""
trap '[ -n "$app" ] && kill "$app" 2>/dev/null; [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null
      end_session; rm -rf "$session_dir"' EXIT

for tool in weston Xwayland; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps.sh" >&2; exit 1; }
done

readonly kTitle="Tudod a Vartonit?"

start_session 1024x768
# Software drawing, so that no GPU is needed.
weston --backend=x11-backend.so --use-pixman --width=800 --height=600 --xwayland --socket=wayland-tudod \
    --idle-time=0 >"$session_dir/weston.log" 2>&1 &
weston_pid=$!
if ! eventually 20 grep -q "xserver listening on display" "$session_dir/weston.log"; then
    echo "weston did not start:" >&2
    cat "$session_dir/weston.log" >&2
    exit 1
fi
xwayland=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$session_dir/weston.log" | head -n 1)
export WAYLAND_DISPLAY=wayland-tudod

mkdir -p "$session_dir/questions"
cp "$examples"/*.txt "$session_dir/questions"
log="$session_dir/tudod.log"

# start_in_session VAR=VALUE...: the program with that environment, its
# Wayland requests in the log; sets app.
start_in_session() {
    : >"$log"
    (cd "$session_dir/questions" && exec env "$@" WAYLAND_DEBUG=client "$tudod") >"$log" 2>&1 &
    app=$!
}
stop_program() {
    kill "$app" 2>/dev/null
    wait "$app" 2>/dev/null
    app=""
}
# Mapped on XWayland's screen, under weston's frame.
on_xwayland() {
    local win
    win=$(DISPLAY=$xwayland xdotool search --pid "$app" --name "$kTitle" | head -n 1)
    [ -n "$win" ] && DISPLAY=$xwayland xwininfo -id "$win" | grep -q IsViewable
}
titled_on_wayland() { grep -qF "set_title(\"$kTitle\")" "$log"; }

start_in_session DISPLAY="$xwayland"
check "with XWayland running, the window opens through it" eventually 20 on_xwayland
check "with XWayland running, nothing opens on Wayland itself" not titled_on_wayland
stop_program

start_in_session -u DISPLAY WAYLAND_DISPLAY="$WAYLAND_DISPLAY"
check "without XWayland, the window opens on Wayland itself" eventually 20 titled_on_wayland
check "without XWayland, the program runs on" kill -0 "$app"
stop_program

start_in_session DISPLAY="$xwayland" QT_QPA_PLATFORM=wayland
check "the learner's QT_QPA_PLATFORM=wayland wins over XWayland" eventually 20 titled_on_wayland
stop_program

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed; the program said:"
    tail -n 20 "$log"
    exit 1
fi
