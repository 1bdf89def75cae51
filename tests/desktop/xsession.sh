# shellcheck shell=bash
# A private X session for looking at the program from outside: Xvfb on a
# display of its own (-displayfd, so parallel runs never meet) and openbox
# as a real window manager (or xfwm4, or none). Sourced by bash scripts;
# everything it starts ends with the script.

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
session_dir=$(mktemp -d)
xvfb_pid=""
wm_pid=""
bus_pid=""

end_session() {
    local pid
    for pid in $wm_pid $xvfb_pid; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    # Forked by dbus-daemon itself: not this shell's child.
    [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
    wm_pid=""
    xvfb_pid=""
    bus_pid=""
}
trap 'end_session; rm -rf "$session_dir"' EXIT

# eventually SECONDS COMMAND...: true as soon as COMMAND succeeds, false if
# it has not within SECONDS.
eventually() {
    local tries=$(($1 * 10))
    shift
    while ! "$@" >/dev/null 2>&1; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.1
    done
}

# start_session WIDTHxHEIGHT [openbox|openbox-as-shipped|xfwm4|none]: a
# screen of that size with that window manager running (openbox by default,
# set up for the gestures the checks make; as shipped, with the theme and
# title bar of the configuration that Debian's package installs).
start_session() {
    local wm=${2:-openbox}
    for tool in Xvfb xprop xwininfo xdotool xwd xmessage $([ "$wm" = none ] || echo "${wm%-as-shipped}"); do
        command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps.sh" >&2; exit 1; }
    done
    : >"$session_dir/display"
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$session_dir/display" 2>"$session_dir/xvfb.log" &
    xvfb_pid=$!
    if ! eventually 20 grep -q '[0-9]' "$session_dir/display"; then
        echo "Xvfb did not start:" >&2
        cat "$session_dir/xvfb.log" >&2
        exit 1
    fi
    DISPLAY=":$(head -n 1 "$session_dir/display")"
    export DISPLAY
    # The window manager's and the program's settings come from here, not
    # from the home of whoever runs the test.
    export HOME="$session_dir/home" XDG_CONFIG_HOME="$session_dir/home/.config"
    export XDG_RUNTIME_DIR="$session_dir/runtime"
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    # Without a session bus, libdbus would start one through the X display
    # with dbus-launch; where that is not installed, Qt 6.4's D-Bus thread
    # keeps the failed start's buffer, which LeakSanitizer reports at exit
    # (HACKING.md, "Platform quirks"). A bus that nothing answers on is a
    # session without one, on every machine alike. A caller that has a bus
    # (dbus-run-session) keeps it.
    if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
        export DBUS_SESSION_BUS_ADDRESS="unix:path=$session_dir/no-bus"
    fi
    case $wm in
    none) return ;;
    openbox) openbox --sm-disable --config-file "$here/openbox-rc.xml" >"$session_dir/wm.log" 2>&1 & ;;
    openbox-as-shipped) openbox --sm-disable --config-file /etc/xdg/openbox/rc.xml >"$session_dir/wm.log" 2>&1 & ;;
    xfwm4)
        # xfwm4 reads its settings from xfconfd, which the session bus starts:
        # a bus of its own, which ends with the session.
        local bus
        bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1) || exit 1
        bus_pid=$(sed -n 2p <<<"$bus")
        DBUS_SESSION_BUS_ADDRESS=$(head -n 1 <<<"$bus") xfwm4 --compositor=off --sm-client-disable \
            >"$session_dir/wm.log" 2>&1 &
        ;;
    esac
    wm_pid=$!
    if ! eventually 20 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'; then
        echo "$wm did not start:" >&2
        cat "$session_dir/wm.log" >&2
        exit 1
    fi
}

# visible_window PID: the id of the visible window of that process.
visible_window() {
    xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n 1
}

# client_geometry WINDOW: "left top width height" of the client area, on the
# screen.
client_geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
        /^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { print x, y, w, h }'
}

# frame_extents WINDOW: "left right top bottom" of the frame the window
# manager put around it.
frame_extents() {
    xprop -id "$1" -notype _NET_FRAME_EXTENTS | sed -n 's/^_NET_FRAME_EXTENTS = //p' | tr -d ,
}

# frame_geometry WINDOW: "left top width height" of the window with its frame.
frame_geometry() {
    local x y w h l r t b
    read -r x y w h < <(client_geometry "$1")
    read -r l r t b < <(frame_extents "$1")
    echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}

# screen_size: "width height" of the screen.
screen_size() {
    xwininfo -root | awk '/^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { print w, h }'
}

# The user's own gestures, with pauses: openbox takes events that come all
# at once as one (HACKING.md, "Platform quirks").
gesture() {
    local step
    for step in "$@"; do
        # shellcheck disable=SC2086
        xdotool $step
        sleep 0.15
    done
}

# double_click_title WINDOW
double_click_title() {
    local x y w h l r t b
    read -r x y w h < <(client_geometry "$1")
    read -r l r t b < <(frame_extents "$1")
    gesture "mousemove $((x + w / 2)) $((y - t / 2))"
    xdotool click --repeat 2 --delay 100 1
    sleep 0.3
}

# alt_drag WINDOW BUTTON DX DY: Alt and a mouse button held while the
# pointer goes from near the window's lower right corner by DX, DY.
alt_drag() {
    local x y w h px py
    read -r x y w h < <(client_geometry "$1")
    px=$((x + w * 9 / 10))
    py=$((y + h * 9 / 10))
    gesture "mousemove $px $py" "keydown alt" "mousedown $2" \
        "mousemove $((px + $3 / 2)) $((py + $4 / 2))" "mousemove $((px + $3)) $((py + $4))" \
        "mouseup $2" "keyup alt"
    sleep 0.2
}

# click_client WINDOW X Y: a left click at X, Y of the client area.
click_client() {
    local x y w h
    read -r x y w h < <(client_geometry "$1")
    gesture "mousemove $((x + $2)) $((y + $3))" "click 1"
}
