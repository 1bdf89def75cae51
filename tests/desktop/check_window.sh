#!/bin/bash
# The program's window as a desktop sees it, checked from outside with the
# standard X tools under a real window manager: its title, size, border,
# title-bar buttons, icon and place, its call for attention when time is up,
# closing it while a countdown runs, its captions on a screen scaled by 2,
# the menu entry's folder chooser, and where it opens in a Wayland session
# (under weston), and its boxes' titles. In four parts, each a test of its
# own: the window under openbox (x11), its captions at other screen sizes
# and the menu's start (screens), the Wayland session with Alt+F4 there
# (wayland), and the boxes under openbox and xfwm4 and Alt+F4 with no
# window manager (boxes).
# With TUDOD_BOX_PICTURES set to a folder, the boxes part leaves a picture
# of each box there.
#
# check_window.sh TUDOD EXAMPLES_DIR x11|screens|wayland|boxes
set -u

if [ "$#" -ne 3 ] || [[ ! "$3" =~ ^(x11|screens|wayland|boxes)$ ]]; then
    echo "usage: $(basename "$0") TUDOD EXAMPLES_DIR x11|screens|wayland|boxes" >&2
    exit 2
fi
tudod=$(realpath "$1")
examples=$(realpath "$2")
part=$3
# shellcheck source-path=SCRIPTDIR source=xsession.sh
source "$(dirname "$0")/xsession.sh"
# shellcheck source-path=SCRIPTDIR source=checks.sh
source "$(dirname "$0")/checks.sh"
# A failed check leaves no program behind.
app=""
weston_pid=""
trap '[ -n "$app" ] && kill "$app" 2>/dev/null; [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null
      end_session; rm -rf "$session_dir"' EXIT

readonly kTitle="Tudod a Vartonit?"
readonly kClientWidth=589 kClientHeight=409

running() { [ -r "/proc/$1/stat" ] && ! grep -q '^[0-9]* ([^)]*) Z' "/proc/$1/stat"; }

# start_program: the program in a folder of question files; sets app, win.
start_program() {
    local folder="$session_dir/questions"
    mkdir -p "$folder"
    cp "$examples"/*.txt "$folder"
    (cd "$folder" && exec "$tudod") >>"$session_dir/tudod.log" 2>&1 &
    app=$!
    eventually 20 sh -c "xdotool search --onlyvisible --pid $app | grep -q . || ! kill -0 $app"
    win=$(visible_window "$app")
    if [ -z "$win" ]; then
        fail "the window appears"
        cat "$session_dir/tudod.log"
        exit 1
    fi
    # Placed once the window manager has framed it.
    eventually 5 sh -c "xprop -id $win _NET_FRAME_EXTENTS | grep -q ="
}

# The frame's expected left and top: centred on the screen, rounded down,
# never above or left of the screen's corner.
centred_position() {
    local sw sh w h
    read -r sw sh < <(screen_size)
    read -r _ _ w h < <(frame_geometry "$win")
    local left=$(((sw - w) / 2)) top=$(((sh - h) / 2))
    echo "$((left < 0 ? 0 : left)) $((top < 0 ? 0 : top))"
}
frame_at() { [ "$(frame_geometry "$win" | cut -d' ' -f1,2)" = "$1" ]; }
# Worked out anew at each try: the frame's size may still be settling.
centred() { frame_at "$(centred_position)"; }
client_size_is() { [ "$(client_geometry "$1" | cut -d' ' -f3,4)" = "$2" ]; }
maximized() { xprop -id "$1" _NET_WM_STATE | grep -q MAXIMIZED; }

# region_sum LEFT TOP WIDTH HEIGHT: a checksum of that part of the window's
# picture, read from an xwd dump (ZPixmap, whole bytes per pixel).
region_sum() {
    local file="$session_dir/window.xwd" row
    xwd -silent -id "$win" -out "$file" || return 1
    local -a h
    read -r -a h <<<"$(od -An -v -N100 -tu4 --endian=big "$file" | tr '\n' ' ')"
    local start=$((h[0] + h[19] * 12)) bytes=$((h[11] / 8)) line=${h[12]}
    for ((row = $2; row < $2 + $4; row++)); do
        tail -c +$((start + row * line + $1 * bytes + 1)) "$file" | head -c $(($3 * bytes))
    done | cksum
}

# answer_ink: the width of the ink in the answer pane (281 x 225 at 8, 176,
# within its frame), drawn at a scale of 1; 1 when it is empty.
answer_ink() {
    sleep 0.3
    xwd -silent -id "$win" | convert xwd:- -crop 275x219+11+179 +repage -threshold 50% -trim -format '%w' info:-
}

# window_titled PID TITLE: the visible window of that process titled exactly
# so.
window_titled() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
        if [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$2" ]; then
            echo "$w"
            return 0
        fi
    done
    return 1
}

# caption_ink SCALE: "width height" of the ink of Label5's caption ("Rendellkezésre
# álló idő: ... sec", 165 x 13 at 24, 16) in a grab of the window drawn at SCALE.
caption_ink() {
    xwd -silent -id "$win" | convert xwd:- -crop "$((165 * $1))x$((13 * $1))+$((24 * $1))+$((16 * $1))" +repage \
        -threshold 50% -trim -format '%w %h' info:-
}

if [ "$part" = x11 ]; then
    # --- A screen larger than the window ---
    start_session 1024x768
    start_program

    check "the title is \"$kTitle\"" \
        [ "$(xprop -id "$win" -notype _NET_WM_NAME)" = "_NET_WM_NAME = \"$kTitle\"" ]
    check "the client area is ${kClientWidth} x ${kClientHeight}" client_size_is "$win" "$kClientWidth $kClientHeight"

    hints=$(xprop -id "$win" WM_NORMAL_HINTS)
    check "the minimum size is the client area" \
        grep -q "program specified minimum size: $kClientWidth by $kClientHeight" <<<"$hints"
    check "the maximum size is the client area" \
        grep -q "program specified maximum size: $kClientWidth by $kClientHeight" <<<"$hints"

    # Motif hints: flags, functions, decorations; maximize is function 0x10 and
    # decoration 0x40.
    read -r -a motif <<<"$(xprop -id "$win" -notype 32i _MOTIF_WM_HINTS | sed 's/^[^=]*= //; s/,/ /g')"
    no_motif_maximize() { [ "${#motif[@]}" -ge 3 ] && ((motif[0] & $1)) && ! ((motif[$2] & $3)); }
    check "the program asks for no maximize function" no_motif_maximize 1 1 0x10
    check "the program asks for no maximize button" no_motif_maximize 2 2 0x40
    actions=$(xprop -id "$win" _NET_WM_ALLOWED_ACTIONS)
    check "the window manager offers no maximize" not grep -q MAXIMIZE <<<"$actions"
    check "the window manager offers no resize" not grep -q _NET_WM_ACTION_RESIZE <<<"$actions"
    check "the window manager offers minimize" grep -q _NET_WM_ACTION_MINIMIZE <<<"$actions"
    check "the window manager offers close" grep -q _NET_WM_ACTION_CLOSE <<<"$actions"

    eventually 5 centred
    expected=$(centred_position)
    check "the window is centred ($expected, frame $(frame_geometry "$win"))" frame_at "$expected"

    # The icon: one 32 x 32 image of at most 16 colours, and more than a blank.
    read -r -a icon <<<"$(xprop -id "$win" -notype 32c _NET_WM_ICON | sed 's/^[^=]*= //; s/,/ /g')"
    colours=$(printf '%s\n' "${icon[@]:2:1024}" | sort -u | wc -l)
    check "the window's icon is 32 x 32" [ "${icon[0]:-}x${icon[1]:-}" = 32x32 ]
    check "the window's icon has 3 to 16 colours ($colours)" test "$colours" -ge 3 -a "$colours" -le 16

    # The user's gestures first on an ordinary window, to show that they work
    # here, then on the program's.
    xmessage -title resizable -geometry 300x200+10+10 "an ordinary window" 2>/dev/null &
    other_pid=$!
    eventually 10 sh -c "xdotool search --onlyvisible --name '^resizable\$' | grep -q ." || fail "the ordinary window appears"
    other=$(xdotool search --onlyvisible --name '^resizable$' | head -n 1)
    double_click_title "$other"
    check "a title-bar double-click maximizes an ordinary window" maximized "$other"
    double_click_title "$other"
    alt_drag "$other" 3 60 40
    check "Alt+right drag resizes an ordinary window" not client_size_is "$other" "300 200"
    kill "$other_pid"
    wait "$other_pid" 2>/dev/null

    double_click_title "$win"
    check "a title-bar double-click does not maximize the window" not maximized "$win"
    alt_drag "$win" 3 60 40
    check "Alt+right drag does not resize the window" client_size_is "$win" "$kClientWidth $kClientHeight"
    check "the window is still where it was" frame_at "$expected"

    # Centred once only: moved by the user, it stays put through being
    # minimized and brought back.
    alt_drag "$win" 1 -40 -30
    moved=$(frame_geometry "$win" | cut -d' ' -f1,2)
    check "Alt+left drag moves the window" [ "$moved" != "$expected" ]
    xdotool windowminimize --sync "$win"
    xdotool windowactivate --sync "$win" 2>/dev/null
    sleep 0.3
    check "the window is not centred again after being minimized" frame_at "$moved"

    label8() { region_sum 112 56 40 13; }
    label8_differs() { [ "$(label8)" != "$1" ]; }
    label8_is() { [ "$(label8)" = "$1" ]; }
    # set_limit KEYS...: the scroll bar focused by a click, then those keys.
    set_limit() {
        click_client "$win" 100 40
        gesture "key $*"
    }
    pose() { click_client "$win" 53 92; } # the middle of "Új felcsi"
    demands_attention() { xprop -id "$win" _NET_WM_STATE | grep -q _NET_WM_STATE_DEMANDS_ATTENTION; }

    # Time is up: a window that is not active asks for attention, and the mark
    # goes when the learner comes back to it; the active window is not marked.
    xmessage -title elsewhere -geometry 200x100+10+10 "another program" 2>/dev/null &
    other_pid=$!
    eventually 10 sh -c "xdotool search --onlyvisible --name '^elsewhere\$' | grep -q ." || fail "another window appears"
    other=$(xdotool search --onlyvisible --name '^elsewhere$' | head -n 1)
    xdotool windowactivate --sync "$win" 2>/dev/null
    set_limit Home Right
    before=$(label8)
    pose
    eventually 5 label8_differs "$before" || fail "the countdown shows 1"
    one=$(label8)
    check "with a limit of 1 s the red 0 shows" eventually 5 label8_differs "$one"
    red_zero=$(label8)
    sleep 0.3
    check "the active window is not marked at time-up" not demands_attention

    set_limit Right Right Right
    pose
    xdotool windowactivate --sync "$other" 2>/dev/null
    check "another window is active during the countdown" [ "$(xdotool getactivewindow)" = "$other" ]
    check "the window is not marked while the countdown runs" not demands_attention
    check "the window asks for attention at time-up" eventually 8 demands_attention
    check "its countdown shows the red 0 then" label8_is "$red_zero"
    xdotool windowactivate --sync "$win" 2>/dev/null
    check "the mark goes when the window is active again" eventually 5 not demands_attention
    kill "$other_pid"
    wait "$other_pid" 2>/dev/null
    set_limit End

    # A question posed: the countdown label changes every second.
    before=$(label8)
    pose
    check "\"Új felcsi\" shows the countdown" eventually 5 label8_differs "$before"
    first=$(label8)
    check "the countdown runs" eventually 5 label8_differs "$first"

    # After a pose the keys go to the answer pane: by a click on "Új felcsi",
    # by a Space on it and by Enter on a name; a Space there is a space, not
    # another pose; after a failed pose the keys go there too.
    task_box() { region_sum 8 136 577 21; }
    typed() { gesture "type WWWW"; answer_ink; }
    pose
    after_click=$(typed)
    check "after a click on \"Új felcsi\" typed letters land in the answer pane (ink $after_click px wide)" \
        test "$after_click" -gt 20
    task=$(task_box)
    gesture "key space"
    after_space=$(typed)
    # Another pose would have emptied the pane, and most likely changed the task.
    spaced() { [ "$((10 * after_space))" -ge "$((18 * after_click))" ] && [ "$(task_box)" = "$task" ]; }
    check "a Space after a pose is a space in the answer pane, not another pose ($after_click, then $after_space px)" \
        spaced
    # Four steps back from the answer pane, first in the tab order.
    gesture "key shift+Tab" "key shift+Tab" "key shift+Tab" "key shift+Tab" "key space"
    after_space_pose=$(typed)
    check "after a Space on \"Új felcsi\" typed letters land in the emptied answer pane ($after_space_pose px)" \
        test "$after_space_pose" -gt 20 -a "$after_space_pose" -lt "$after_space"
    # The list's first name, made current by a click, then Enter.
    click_client "$win" 400 31
    gesture "key Return"
    after_enter=$(typed)
    check "after Enter on a name typed letters land in the emptied answer pane ($after_enter px)" \
        test "$after_enter" -gt 20 -a "$after_enter" -lt "$after_space"
    # The same name, gone from the folder: its error box, and the pane as it was.
    first_name=$(find "$session_dir/questions" -name '*.txt' | sort | head -n 1)
    rm "$first_name"
    click_client "$win" 400 31
    gesture "key Return"
    eventually 5 window_titled "$app" tudod || fail "the error box of a name gone shows"
    gesture "key Return"
    eventually 5 not window_titled "$app" tudod
    after_failure=$(typed)
    check "after a failed pose typed letters land in the answer pane ($after_enter, then $after_failure px)" \
        test "$((10 * after_failure))" -ge "$((18 * after_enter))"

    # Alt+F4 closes it as the window manager closes any window.
    xdotool key alt+F4
    check "closing the window during the countdown ends the program at once" eventually 5 not running "$app"
    if running "$app"; then
        echo "# still open: $(xdotool search --onlyvisible --pid "$app" getwindowname %@ 2>/dev/null | tr '\n' ' ')"
        kill "$app"
    fi
    wait "$app"
    status=$?
    check "the exit status is 0 ($status)" [ "$status" -eq 0 ]

    # --- In rounds: three files, each posed once in three clicks, then the
    # round's box. The title changes, so the window is found by its process.
    rounds="$session_dir/rounds"
    mkdir -p "$rounds"
    for name in a b c; do
        printf '%s\r\ncrib\r\n' "Feladat $name $name $name $name $name $name" >"$rounds/$name.txt"
    done
    (cd "$rounds" && exec "$tudod" --round) >>"$session_dir/tudod.log" 2>&1 &
    app=$!
    eventually 20 sh -c "xdotool search --onlyvisible --pid $app | grep -q . || ! kill -0 $app"
    win=$(visible_window "$app")
    [ -n "$win" ] || fail "the window in rounds appears"
    title_is() { [ "$(xdotool getwindowname "$win" 2>/dev/null)" = "$1" ]; }
    check "in rounds the title shows the round's start" eventually 5 title_is "$kTitle – 1. kör: 0 / 3"
    tasks=()
    for posed in 1 2 3; do
        pose
        check "in rounds the title counts pose $posed" eventually 5 title_is "$kTitle – 1. kör: $posed / 3"
        sleep 0.3
        tasks+=("$(task_box)")
    done
    distinct=$(printf '%s\n' "${tasks[@]}" | sort -u | wc -l)
    check "in rounds three clicks pose the three tasks ($distinct of them)" [ "$distinct" -eq 3 ]
    check "in rounds no box shows before the round's end" not window_titled "$app" "$kTitle"
    pose
    check "in rounds the fourth click shows the round's box" eventually 5 window_titled "$app" "$kTitle"
    check "while the box is open the round has not moved on" title_is "$kTitle – 1. kör: 3 / 3"
    gesture "key Return"
    check "the box closed, the next round holds the three unjudged tasks, one posed" \
        eventually 5 title_is "$kTitle – 2. kör: 1 / 3"
    xdotool key alt+F4
    eventually 5 not running "$app" || kill "$app"
    wait "$app"
    end_session
fi

if [ "$part" = screens ]; then
    # --- A screen scaled by 2: the captions drawn twice as large, not spread out ---
    start_session 1400x1000
    start_program
    read -r ink_width ink_height < <(caption_ink 1)
    xdotool key alt+F4
    eventually 5 not running "$app" || kill "$app"
    wait "$app"
    export QT_SCALE_FACTOR=2
    start_program
    unset QT_SCALE_FACTOR
    check "at a scale of 2 the client area is twice ${kClientWidth} x ${kClientHeight}" \
        client_size_is "$win" "$((2 * kClientWidth)) $((2 * kClientHeight))"
    read -r ink2_width ink2_height < <(caption_ink 2)
    # Twice as high within a few pixels: the font's own glyphs differ from the 1x ones.
    check "at a scale of 2 the caption's glyphs are about twice as high ($ink_height, then $ink2_height)" \
        test "$((10 * ink2_height))" -ge "$((16 * ink_height))" -a "$((10 * ink2_height))" -le "$((24 * ink_height))"
    check "at a scale of 2 the caption is about twice as wide ($ink_width, then $ink2_width)" \
        test "$((10 * ink2_width))" -ge "$((19 * ink_width))" -a "$((10 * ink2_width))" -le "$((21 * ink_width))"
    xdotool key alt+F4
    eventually 5 not running "$app" || kill "$app"
    wait "$app"
    end_session

    # --- A screen lower than the window: the top edge stays on the screen ---
    start_session 640x400
    start_program
    eventually 5 centred
    expected=$(centred_position)
    check "on a small screen the window is centred across and at the top ($expected; frame $(frame_geometry "$win"))" \
        frame_at "$expected"
    [ "${expected#* }" = 0 ] || fail "the small screen is lower than the window"
    xdotool key alt+F4
    eventually 5 not running "$app" || kill "$app"
    wait "$app"
    end_session

    # --- From the menu: the folder chooser, opened at the home folder ---
    # start_chooser: the program as the menu entry starts it, from a folder of
    # no questions; sets app, dialog.
    start_chooser() {
        (cd / && exec "$tudod" --choose-folder) >>"$session_dir/tudod.log" 2>&1 &
        app=$!
        eventually 20 sh -c "xdotool search --onlyvisible --pid $app | grep -q . || ! kill -0 $app"
        dialog=$(visible_window "$app")
        # Keys go to the focused window: wait until the window manager has
        # given the dialog the focus.
        [ -n "$dialog" ] && eventually 5 sh -c "[ \"\$(xdotool getactivewindow)\" = $dialog ]"
    }
    start_session 1024x768
    cp "$examples"/*.txt "$HOME"

    start_chooser
    check "the menu entry's start shows the chooser" [ -n "$dialog" ]
    check "the chooser asks for the questions' folder" \
        [ "$(xprop -id "$dialog" -notype _NET_WM_NAME)" = "_NET_WM_NAME = \"A kérdések mappája\"" ]
    cancel() { xdotool key Escape && sleep 0.3 && not running "$app"; }
    check "Cancel ends the program" eventually 5 cancel
    running "$app" && kill "$app"
    wait "$app"
    status=$?
    check "the exit status after Cancel is 0 ($status)" [ "$status" -eq 0 ]

    # Enter chooses the folder the chooser opened at: home. Pressed again until
    # the drill window shows, since a loaded machine may show the dialog before
    # it takes keys; a second Enter in the drill window only types a line.
    start_chooser
    drill_window() { xdotool search --onlyvisible --pid "$app" --name "^$kTitle\$" | grep -q .; }
    choose_current() { xdotool key Return && sleep 0.5 && drill_window; }
    check "the chosen folder's drill window shows" eventually 10 choose_current
    # Held by a descriptor, never entered: the working folder is the root.
    holds_home() {
        local fd
        for fd in /proc/"$app"/fd/*; do
            [ "$(readlink "$fd")" = "$HOME" ] && return 0
        done
        return 1
    }
    check "the program drills the folder the chooser opened at, home" holds_home
    check "and works in the root, not in it" [ "$(readlink "/proc/$app/cwd")" = / ]
    xdotool key alt+F4
    eventually 5 not running "$app" || kill "$app"
    wait "$app"
    end_session
fi

if [ "$part" = boxes ]; then
    # --- Each box's title whole, as each window manager draws it ---
    # glyphs_of TITLE: a file with the title's glyphs as this window manager
    # draws them on a wide window: the difference between a window of that
    # title and one of none, cut from the first.
    glyphs_of() {
        # Letters and digits alone: ImageMagick reads "?" and "*" in a name as a
        # pattern.
        local out="$session_dir/glyphs-${1//[^A-Za-z0-9]/_}.png" name pid w
        if [ ! -f "$out" ]; then
            for name in "$1" " "; do
                # Found by its instance name: xmessage sets no process id.
                xmessage -name tudod-reference -title "$name" -geometry 600x60+0+0 "reference" 2>/dev/null &
                pid=$!
                eventually 10 sh -c "xdotool search --onlyvisible --classname tudod-reference | grep -q ."
                w=$(xdotool search --onlyvisible --classname tudod-reference | head -n 1)
                [ -n "$w" ] || { kill "$pid"; return 1; }
                eventually 5 sh -c "xprop -id $w _NET_FRAME_EXTENTS | grep -q ="
                xdotool windowactivate --sync "$w" 2>/dev/null
                sleep 0.5
                title_bar "$w" "$session_dir/reference-$([ "$name" = " " ] && echo none || echo titled).png"
                kill "$pid"
                wait "$pid" 2>/dev/null
                eventually 5 not sh -c "xdotool search --onlyvisible --classname tudod-reference | grep -q ."
            done
            local box
            box=$(convert "$session_dir/reference-titled.png" "$session_dir/reference-none.png" \
                -compose difference -composite -threshold 10% -format '%@' info:-)
            convert "$session_dir/reference-titled.png" -crop "$box" +repage "$out"
        fi
        echo "$out"
    }
    # title_bar WINDOW FILE: its title bar, as the window manager drew it.
    title_bar() {
        local x y w h t
        read -r x y w h < <(frame_geometry "$1")
        read -r _ _ t _ < <(frame_extents "$1")
        xwd -root -silent | convert xwd:- -crop "${w}x${t}+${x}+${y}" +repage "$2"
    }
    # title_whole WINDOW TITLE: the title's glyphs are found whole in the
    # window's title bar, within the rounding of their edges.
    title_whole() {
        local glyphs bar="$session_dir/bar.png" differing size
        # While the box is the active window, as the references are then.
        title_bar "$1" "$bar"
        glyphs=$(glyphs_of "$2") || return 1
        differing=$(compare -metric AE -fuzz 25% -subimage-search "$bar" "$glyphs" null: 2>&1 | cut -d' ' -f1)
        size=$(convert "$glyphs" -format '%[fx:w*h]' info:-)
        echo "# $2: $differing of $size pixels differ" >&2
        [[ "$differing" =~ ^[0-9]+$ ]] && [ "$((50 * differing))" -le "$size" ]
    }
    # box_is_whole WHAT TITLE WM SCALE: the box titled so, its title whole;
    # its picture kept where asked.
    box_is_whole() {
        local box
        eventually 5 window_titled "$app" "$2"
        box=$(window_titled "$app" "$2")
        [ -n "$box" ] || { fail "$1 shows under $3 at a scale of $4"; return; }
        eventually 5 sh -c "xprop -id $box _NET_FRAME_EXTENTS | grep -q ="
        sleep 0.5
        check "$1's title \"$2\" shows whole under $3 at a scale of $4" title_whole "$box" "$2"
        if [ -n "${TUDOD_BOX_PICTURES:-}" ]; then
            # The frame from the screen, the box from its own window: a box
            # of a 32-bit visual reads black on the screen of an X server
            # without a compositor.
            local x y w h l t
            read -r x y w h < <(frame_geometry "$box")
            read -r l _ t _ < <(frame_extents "$box")
            xwd -silent -id "$box" >"$session_dir/box.xwd"
            xwd -root -silent | convert xwd:- -crop "${w}x${h}+${x}+${y}" +repage \
                xwd:"$session_dir/box.xwd" -geometry "+$l+$t" -composite \
                "$TUDOD_BOX_PICTURES/${3%-as-shipped}-$(tr ' ' - <<<"$1")-scale$4.png"
        fi
    }
    quit_program() {
        xdotool key alt+F4
        eventually 5 not running "$app" || kill "$app"
        wait "$app" 2>/dev/null
        app=""
    }
    # openbox as Debian ships it: its theme's title bar leaves a narrow box
    # less room than the checks' own configuration does.
    for wm in openbox-as-shipped xfwm4; do
        for scale in 1 2; do
            start_session 1400x1000 "$wm"
            export QT_SCALE_FACTOR=$scale
            start_program
            # "Puskázok" before any task: "I/O error 6.".
            click_client "$win" $((149 * scale)) $((92 * scale))
            box_is_whole "the error box" tudod "$wm" "$scale"
            gesture "key Return"
            eventually 5 not window_titled "$app" tudod
            click_client "$win" $((245 * scale)) $((92 * scale))
            box_is_whole "the confirm box" Confirm "$wm" "$scale"
            gesture "key Escape"
            eventually 5 not window_titled "$app" Confirm
            quit_program
            # The menu's start in a home of no questions: home chosen, its box.
            (cd / && exec "$tudod" --choose-folder) >>"$session_dir/tudod.log" 2>&1 &
            app=$!
            eventually 20 window_titled "$app" "A kérdések mappája"
            sleep 1
            gesture "key Return"
            box_is_whole "the no-questions box" tudod "$wm" "$scale"
            gesture "key Return"
            eventually 5 window_titled "$app" "A kérdések mappája"
            gesture "key Escape"
            eventually 5 not running "$app" || kill "$app"
            wait "$app" 2>/dev/null
            app=""
            # In rounds, on one question: its pose, then the round's box,
            # titled as the window is without the round's progress.
            mkdir -p "$session_dir/one"
            printf 'Feladat\r\npuska\r\n' >"$session_dir/one/egy.txt"
            (cd "$session_dir/one" && exec "$tudod" --round) >>"$session_dir/tudod.log" 2>&1 &
            app=$!
            eventually 20 sh -c "xdotool search --onlyvisible --pid $app | grep -q ."
            win=$(visible_window "$app")
            eventually 5 sh -c "xprop -id $win _NET_FRAME_EXTENTS | grep -q ="
            click_client "$win" $((53 * scale)) $((92 * scale))
            sleep 0.5
            click_client "$win" $((53 * scale)) $((92 * scale))
            box_is_whole "the round-end box" "Tudod a Vartonit?" "$wm" "$scale"
            gesture "key Return"
            eventually 5 not window_titled "$app" "Tudod a Vartonit?"
            quit_program
            unset QT_SCALE_FACTOR
            end_session
            rm -f "$session_dir"/glyphs-*.png
        done
    done

    # --- Alt+F4 where no window manager takes it ---
    start_session 1024x768 none
    start_program
    click_client "$win" 245 92
    eventually 5 window_titled "$app" Confirm || fail "the confirm box shows with no window manager"
    xdotool key alt+F4
    check "with no window manager Alt+F4 closes the confirm box" eventually 5 not window_titled "$app" Confirm
    check "with no window manager Alt+F4 on the confirm box leaves the window open" \
        eventually 1 window_titled "$app" "$kTitle"
    xdotool key alt+F4
    check "with no window manager Alt+F4 closes the window" eventually 5 not running "$app"
    wait "$app"
    status=$?
    check "the exit status after Alt+F4 is 0 ($status)" [ "$status" -eq 0 ]
    app=""
    end_session
fi

if [ "$part" = wayland ]; then
    # --- A Wayland session: weston's X11 back end in the Xvfb, with XWayland ---
    # The window opens through XWayland where that runs, on Wayland itself where
    # it does not, and as the learner's QT_QPA_PLATFORM says where that is set.
    # Qt's Wayland plugin reports what it asks of the compositor with
    # WAYLAND_DEBUG, so a window opened natively shows as its title request.
    # No window manager on the outer screen: openbox would take Alt+F4 for
    # weston's own window. The keys go to weston's window, which has the focus.
    start_session 1024x768 none
    for tool in weston weston-debug Xwayland; do
        command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps.sh" >&2; exit 1; }
    done

    # Software drawing, so that no GPU is needed; the debug protocol, so that
    # weston-debug can tell where weston shows each window.
    weston --backend=x11-backend.so --use-pixman --width=800 --height=600 --xwayland --socket=wayland-tudod \
        --idle-time=0 --debug >"$session_dir/weston.log" 2>&1 &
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
    # Listed, last, and gone when posed: its error box shows.
    printf 'task\ncrib\n' >"$session_dir/vanishing.txt"
    ln -s "$session_dir/vanishing.txt" "$session_dir/questions/zz_vanishing.txt"
    log="$session_dir/wayland.log"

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

    # The title bar Qt draws on Wayland itself, clicked as a learner clicks it.
    # weston follows the X pointer by its moves alone, so the pointer first
    # sweeps to the output's corner, where weston's pointer stops too
    # (HACKING.md, "Platform quirks").
    output=$(xwininfo -root -tree | awk '/"Weston Compositor/ { print $1; exit }')
    xdotool windowfocus --sync "$output"
    read -r out_x out_y out_w out_h < <(client_geometry "$output")
    pointer_to() { xdotool mousemove $((out_x + $1)) $((out_y + $2)) && sleep 0.2; }
    sync_pointer() { pointer_to $((out_w - 1)) $((out_h - 1)) && pointer_to 0 0; }

    # The windows as the log names them (object ids written name@id by
    # libwayland 1.21, name#id by 1.23): window_box the xdg_surface of the
    # program's first window, newest_box that of its newest.
    toplevels() { grep -ao 'xdg_surface[@#][0-9]*\.get_toplevel' "$log" | cut -d. -f1; }
    window_box() { toplevels | head -n 1; }
    newest_box() { toplevels | tail -n 1; }
    box_geometry() { grep -ao "$1\\.set_window_geometry([^)]*)" "$log" | tail -n 1 | grep -o '[0-9]*, [0-9]*)' | tr -d ',)'; }
    # box_frame XDG_SURFACE: "width height left top" of that window, title bar
    # and all, on weston's output, as weston's scene graph shows its surface
    # (by the program's process and the object id in the program's log: each
    # client numbers its objects, so weston's own panel may share the id).
    box_frame() {
        local surface
        surface=$(grep -ao "get_xdg_surface(new id $1, wl_surface[@#][0-9]*)" "$log" | tail -n 1 | grep -o '[0-9]*)$' | tr -d ')')
        [ -n "$surface" ] || return 1
        timeout 5 weston-debug scene-graph 2>/dev/null | awk -v view="PID $app, surface ID $surface," '
            index($0, view) { found = 1; next }
            found && /position:/ { gsub(/[(),]/, " "); print int($5 - $2), int($6 - $3), int($2), int($3); exit }'
    }
    native_frame() { box_frame "$(window_box)"; }
    # click_title_button RIGHT [FRAME]: a press and a release, apart as a hand
    # makes them, on the title bar's button whose centre is RIGHT pixels from
    # the right edge of the frame ("width height left top"; the window's by
    # default).
    click_title_button() {
        local w h x y
        read -r w h x y < <(if [ -n "${2:-}" ]; then echo "$2"; else native_frame; fi)
        pointer_to $((x + w - $1)) $((y + 15))
        xdotool mousedown 1
        sleep 0.3
        xdotool mouseup 1
        sleep 1.5
    }
    readonly kFrameWidth=$((kClientWidth + 6)) kFrameHeight=$((kClientHeight + 33))
    native_size_is() { [ "$(native_frame | cut -d' ' -f1,2)" = "$kFrameWidth $kFrameHeight" ]; }
    last_geometry() { grep -o 'set_window_geometry([^)]*)' "$log" | tail -n 1; }
    at_fixed_size() { [ "$(last_geometry)" = "set_window_geometry(0, 0, $kFrameWidth, $kFrameHeight)" ]; }
    maximize_requests() { grep -ac '\.set_maximized()' "$log"; }
    window_toplevel() { grep -ao 'get_toplevel(new id xdg_toplevel[@#][0-9]*)' "$log" | head -n 1 | grep -o 'xdg_toplevel[@#][0-9]*'; }
    # max_size head|tail: the first or the last maximum size that the window
    # told the compositor.
    max_size() { grep -ao "$(window_toplevel)\\.set_max_size([^)]*)" "$log" | "$1" -n 1 | cut -d. -f2; }
    resize_requests() { grep -ac 'xdg_toplevel[@#][0-9]*\.resize(' "$log"; }
    # drag_right_edge DX: the left button held on the middle of the window's
    # right edge while the pointer goes DX further right, as a hand drags.
    drag_right_edge() {
        local w h x y
        read -r w h x y < <(native_frame)
        pointer_to $((x + w - 2)) $((y + h / 2))
        xdotool mousedown 1
        sleep 0.3
        pointer_to $((x + w - 2 + $1 / 2)) $((y + h / 2))
        pointer_to $((x + w - 2 + $1)) $((y + h / 2))
        xdotool mouseup 1
        sleep 1
    }

    start_in_session -u DISPLAY WAYLAND_DISPLAY="$WAYLAND_DISPLAY"
    eventually 20 titled_on_wayland
    sleep 1
    sync_pointer
    check "on Wayland itself the window has its own title bar ($(native_frame))" native_size_is
    click_title_button 40
    check "its maximize button was pressed" [ "$(maximize_requests)" -eq 1 ]
    check "its maximize button leaves the program running" kill -0 "$app"
    check "its maximize button leaves the window at its size ($(last_geometry))" at_fixed_size
    check "the window is drawn at its size after maximize ($(native_frame))" native_size_is
    # Once the maximize is undone, the window is fixed as it was before, and
    # tells the compositor so. The drag's end alone cannot show it: the keeper
    # puts a window that follows the drag back at its size after each step.
    # The size told is the client area's (Qt 6.4, and Qt 6.8 at first) or,
    # once Qt 6.8 draws its own title bar, the frame's.
    limits_fixed() {
        case "$(max_size tail)" in
        "set_max_size($kClientWidth, $kClientHeight)" | "set_max_size($kFrameWidth, $kFrameHeight)") return 0 ;;
        *) return 1 ;;
        esac
    }
    eventually 5 limits_fixed
    check "after the maximize the window's limits are its size again ($(max_size head), then $(max_size tail))" \
        limits_fixed
    drag_right_edge 60
    check "a drag of its right edge then asks to resize it" [ "$(resize_requests)" -ge 1 ]
    check "a drag of its right edge leaves the program running" kill -0 "$app"
    check "a drag of its right edge leaves the window at its size ($(last_geometry))" at_fixed_size
    check "the window is drawn at its size after the drag ($(native_frame))" native_size_is
    click_title_button 40
    check "its maximize button was pressed again" [ "$(maximize_requests)" -eq 2 ]
    check "its maximize button again leaves the program running" kill -0 "$app"
    check "its maximize button again leaves the window at its size ($(last_geometry))" at_fixed_size
    check "the window is drawn at its size after the second maximize ($(native_frame))" native_size_is

    # maximize_box WHAT: the newest window's maximize button pressed; the
    # program must live on and the window keep its size.
    maximize_box() {
        local box size frame asked
        box=$(newest_box)
        size=$(box_geometry "$box")
        frame=$(box_frame "$box")
        check "$1 shows on Wayland itself ($frame)" [ -n "$frame" ]
        [ -n "$frame" ] || return
        asked=$(maximize_requests)
        click_title_button 40 "$frame"
        check "$1's maximize button was pressed" [ "$(maximize_requests)" -gt "$asked" ]
        check "$1's maximize button leaves the program running" kill -0 "$app"
        check "$1's maximize button leaves it at its size ($size, then $(box_geometry "$box"))" \
            [ "$(box_geometry "$box")" = "$size" ]
    }
    # The confirm box: Shift+Tab from the answer pane reaches "Megcsináltam".
    xdotool key --delay 200 shift+Tab space
    sleep 1
    maximize_box "the confirm box"
    xdotool key Escape
    sleep 0.5
    # The error box: the last name of the list posed, the list chosen with the
    # mouse; weston takes keys one at a time.
    rm "$session_dir/vanishing.txt"
    read -r _ _ frame_x frame_y < <(native_frame)
    pointer_to $((frame_x + 3 + 400)) $((frame_y + 30 + 70))
    xdotool click 1
    sleep 0.3
    xdotool key --delay 200 End Return
    sleep 1
    maximize_box "the error box"
    xdotool key Return
    sleep 0.5
    click_title_button 63
    check "its minimize button leaves the program running" kill -0 "$app"
    stop_program

    # Alt+F4, which weston leaves to the program, through XWayland and on
    # Wayland itself: on the confirm box it counts as Cancel, on the window
    # it closes it.
    on_xwayland_titled() { DISPLAY=$xwayland window_titled "$app" "$1" >/dev/null; }
    # The newest window titled so, still there on Wayland itself.
    on_wayland_titled() {
        local toplevel
        toplevel=$(grep -ao "xdg_toplevel[@#][0-9]*\\.set_title(\"$1\")" "$log" | tail -n 1 | cut -d. -f1)
        [ -n "$toplevel" ] && ! grep -aq "$toplevel\\.destroy()" "$log"
    }
    xwayland_focused() {
        [ "$(DISPLAY=$xwayland xdotool getwindowfocus 2>/dev/null)" = "$(DISPLAY=$xwayland window_titled "$app" "$kTitle")" ]
    }
    # The keyboard's last entry is into the window's own surface.
    wayland_focused() {
        local surface
        surface=$(grep -ao "get_xdg_surface(new id $(window_box), wl_surface[@#][0-9]*)" "$log" | tail -n 1 |
            grep -o 'wl_surface[@#][0-9]*')
        [ -n "$surface" ] && grep -ao 'wl_keyboard[@#][0-9]*\.\(enter\|leave\)([0-9]*, [^,)]*' "$log" | tail -n 1 |
            grep -q "enter([0-9]*, $surface\$"
    }
    # alt_f4_closes WHERE TITLED FOCUSED: the confirm box by "Megcsináltam",
    # a Shift+Tab from the answer pane, then Alt+F4 on it and, once weston
    # has given the focus back, on the window; TITLED tells whether a window
    # of that title shows, FOCUSED whether the window has the keys.
    alt_f4_closes() {
        sleep 1
        xdotool key --delay 200 shift+Tab space
        check "$1 the confirm box shows" eventually 5 "$2" Confirm
        xdotool key alt+F4
        check "$1 Alt+F4 closes the confirm box" eventually 5 not "$2" Confirm
        check "$1 Alt+F4 on the confirm box leaves the window open" "$2" "$kTitle"
        check "$1 the window has the keys again" eventually 5 "$3"
        xdotool key alt+F4
        check "$1 Alt+F4 closes the window" eventually 5 not running "$app"
        running "$app" && kill "$app"
        wait "$app"
        local status=$?
        check "$1 the exit status after Alt+F4 is 0 ($status)" [ "$status" -eq 0 ]
        app=""
    }
    start_in_session DISPLAY="$xwayland"
    eventually 20 on_xwayland
    alt_f4_closes "through XWayland" on_xwayland_titled xwayland_focused
    start_in_session -u DISPLAY WAYLAND_DISPLAY="$WAYLAND_DISPLAY"
    eventually 20 titled_on_wayland
    alt_f4_closes "on Wayland itself" on_wayland_titled wayland_focused
    [ -n "$app" ] && stop_program

    start_in_session -u DISPLAY WAYLAND_DISPLAY="$WAYLAND_DISPLAY"
    eventually 20 titled_on_wayland
    sleep 1
    sync_pointer
    click_title_button 17
    check "its close button ends the program" eventually 5 not running "$app"
    wait "$app"
    status=$?
    check "the exit status after its close button is 0 ($status)" [ "$status" -eq 0 ]
    app=""

    kill "$weston_pid"
    wait "$weston_pid" 2>/dev/null
    weston_pid=""
    end_session
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed; the program said:"
    [ -f "$session_dir/tudod.log" ] && cat "$session_dir/tudod.log"
    [ -f "$session_dir/wayland.log" ] && grep -v '^\[' "$session_dir/wayland.log"
    exit 1
fi
