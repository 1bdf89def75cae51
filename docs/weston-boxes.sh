#!/bin/bash
# Makes docs/screenshots/weston-*-box-scale1.png and -scale2.png: the error
# box ("Puskázok" before any task), the confirm box and the menu's
# no-questions box under weston at Qt's scales 1 and 2: through XWayland,
# framed by weston, and as weston-native-*, on Wayland itself, where Qt
# draws the title bar. The openbox ones come from the real-window check's boxes part
# (TUDOD_BOX_PICTURES). Needs what the tests need, and ImageMagick.
#
# docs/weston-boxes.sh [TUDOD]    (default: build/app/tudod)
set -eu

top=$(cd "$(dirname "$0")/.." && pwd)
tudod=$(realpath "${1:-$top/build/app/tudod}")
out=$top/docs/screenshots
# shellcheck source-path=SCRIPTDIR source=../tests/desktop/xsession.sh
source "$top/tests/desktop/xsession.sh"
app=""
weston_pid=""
# Each step on its own: under set -e a kill of a program already gone would
# end the trap before the rest.
trap 'set +e; [ -n "$app" ] && kill "$app" 2>/dev/null; [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null
      end_session; rm -rf "$session_dir"' EXIT

# No window manager outside: the keys go to weston's window.
start_session 1400x1000 none
weston --backend=x11-backend.so --use-pixman --width=1200 --height=900 --xwayland --socket=wayland-tudod \
    --idle-time=0 --debug >"$session_dir/weston.log" 2>&1 &
weston_pid=$!
eventually 20 grep -q "xserver listening on display" "$session_dir/weston.log"
xwayland=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$session_dir/weston.log" | head -n 1)
export WAYLAND_DISPLAY=wayland-tudod
output=$(xwininfo -root -tree | awk '/"Weston Compositor/ { print $1; exit }')
xdotool windowfocus --sync "$output"
mkdir -p "$session_dir/questions"
cp "$top"/examples/*.txt "$session_dir/questions"

# view TITLE: "left top right bottom" of the window titled so, where
# weston's scene graph shows it.
view() {
    timeout 5 weston-debug scene-graph 2>/dev/null |
        awk -v view="top-level window '$1'" 'index($0, view) { found = 1; next }
            found && /position:/ { gsub(/[(),>-]/, " "); print $2, $3, $4, $5; exit }'
}
titled() { [ -n "$(view "$1")" ]; }
# picture TITLE NAME SCALE: that window, cut from weston's output, without
# the shadow 32 pixels wide that weston draws around the windows it frames.
picture() {
    local x1 y1 x2 y2 shadow=$((native ? 0 : 32))
    eventually 10 titled "$1"
    sleep 1.5
    read -r x1 y1 x2 y2 < <(view "$1")
    xwd -silent -id "$output" | convert xwd:- \
        -crop "$((x2 - x1 - 2 * shadow))x$((y2 - y1 - 2 * shadow))+$((x1 + shadow))+$((y1 + shadow))" \
        +repage "$out/weston-$([ "$native" = 1 ] && echo native-)$2-scale$3.png"
}
# start KEYS...: the program at the current scale; the keys, once its window shows.
start() {
    (cd "$session_dir/questions" && exec env "${display[@]}" "$tudod") >/dev/null 2>&1 &
    app=$!
    eventually 20 titled "Tudod a Vartonit?"
    sleep 1.5
    xdotool key --delay 200 "$@"
}
stop() {
    kill "$app" 2>/dev/null
    wait "$app" 2>/dev/null || true
    app=""
}

for native in 0 1; do
    if [ "$native" = 1 ]; then display=(-u DISPLAY); else display=(DISPLAY="$xwayland"); fi
    for scale in 1 2; do
        export QT_SCALE_FACTOR=$scale
        # From the first focus: "Megcsináltam" one step back, "Puskázok" three.
        start shift+Tab shift+Tab shift+Tab space
        picture tudod error-box "$scale"
        stop
        start shift+Tab space
        picture Confirm confirm-box "$scale"
        stop
        # The menu's start in a home of no questions: home chosen, its box.
        (cd / && exec env "${display[@]}" "$tudod" --choose-folder) >/dev/null 2>&1 &
        app=$!
        eventually 20 titled "A kérdések mappája"
        sleep 1.5
        xdotool key Return
        picture tudod no-questions-box "$scale"
        stop
    done
done
