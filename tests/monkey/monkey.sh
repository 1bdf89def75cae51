#!/bin/bash
# A monkey that plays learner: the real program in a private X session
# (Xvfb and openbox), given random input through the X server with xdotool
# (keys, accents, chords, clicks, double and right clicks, the wheel, drags
# between the panes, pastes, minimize and restore, the boxes answered by
# random keys). Seeded: the same seed gives the same input again. Fails when
# the program dies, stops answering its window manager's ping, writes a
# file (in its folder of question copies or its fresh home folder), does
# not close at the end, or a sanitizer reports.
#
# monkey.sh TUDOD PING_WINDOW EXAMPLES_DIR SECONDS OUT_DIR [SEED]
# OUT_DIR keeps the run's input (actions.log) and the program's output.
set -u

if [ "$#" -lt 5 ]; then
    echo "usage: monkey.sh TUDOD PING_WINDOW EXAMPLES_DIR SECONDS OUT_DIR [SEED]" >&2
    exit 2
fi
tudod=$(realpath "$1")
ping_window=$(realpath "$2")
examples=$(realpath "$3")
seconds=$4
out=$5
seed=${6:-}
[ -n "$seed" ] || seed=$(($(date +%s%N) / 1000 % 1000000000))
mkdir -p "$out"
out=$(realpath "$out")
actions=$out/actions.log
program_log=$out/tudod.log
: >"$actions"
: >"$program_log"

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=../desktop/xsession.sh
source "$here/../desktop/xsession.sh"
app=""
trap '[ -n "$app" ] && kill "$app" 2>/dev/null; end_session; rm -rf "$session_dir"' EXIT

readonly kTitle="Tudod a Vartonit?"
readonly kWidth=589 kHeight=409
# The seconds a window may take to answer the ping.
readonly kAnswerSeconds=5

echo "monkey: seed $seed for $seconds s; the same again: make monkey MONKEY_SEED=$seed MONKEY_SECONDS=$seconds"
RANDOM=$seed

start_session 1024x768

# The question folder: copies of the examples and some hostile files, one
# a link to a file that goes once the window is open (its question then
# fails to open, and the error box shows).
folder=$session_dir/questions
gone=$session_dir/gone
home=$session_dir/learner
mkdir -p "$folder" "$gone" "$home"
cp "$examples"/*.txt "$folder"/
printf 'bin\000\201\203\377\r\n\000\032\r\n' >"$folder/binary.txt"
printf 'task\r\n\r\n\r\n' >"$folder/with space.txt"
printf 'Mennyi 2 + 2?\n4\n' >"$folder/ő ű.txt"
printf '%s\n' "$(head -c 3000 /dev/zero | tr '\0' 'x')" 'crib' >"$folder/long line.txt"
printf 'soon gone\ncrib\n' >"$gone/target.txt"
ln -s "$gone/target.txt" "$folder/zz_vanishing.txt"

snapshot() {
    for tree in "$folder" "$home"; do
        (cd "$tree" && find . -printf '%p %y %i %m %n %s %T@ %C@\n' | LC_ALL=C sort &&
            find . -type f -exec sha256sum {} + | LC_ALL=C sort)
    done
}

# The program has a home of its own, fresh, and no settings folders but
# those within it. Qt 6.8 is told not to ask the desktop's portal, whose
# unanswered query it leaves to LeakSanitizer at exit (HACKING.md, "Platform quirks").
(cd "$folder" && exec env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME HOME="$home" \
    QT_NO_XDG_DESKTOP_PORTAL=1 \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=1" \
    UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}print_stacktrace=1" "$tudod") >"$program_log" 2>&1 &
app=$!

running() { [ -r "/proc/$app/stat" ] && ! grep -q '^[0-9]* ([^)]*) Z' "/proc/$app/stat"; }
main_window() { xdotool search --onlyvisible --pid "$app" --name "^${kTitle//\?/\\?}\$" 2>/dev/null | head -n 1; }
eventually 60 sh -c "xdotool search --onlyvisible --pid $app --name 'Tudod' | grep -q . || ! kill -0 $app"
win=$(main_window)
failed=""
fail_run() {
    [ -n "$failed" ] || failed=$1
}
if [ -z "$win" ]; then
    fail_run "the window did not appear"
else
    eventually 5 sh -c "xprop -id $win _NET_FRAME_EXTENTS | grep -q ="
    rm -f "$gone/target.txt"
fi
snapshot >"$session_dir/before"

# pick N: a random number below N, in $r (never $(...): a subshell's
# draws would not advance the seed's sequence here).
r=0
pick() { r=$((RANDOM % $1)); }
# choose WORD...: one of the words, in $choice.
choice=""
choose() {
    pick $#
    shift "$r"
    choice=$1
}

act() {
    echo "$*" >>"$actions"
    # shellcheck disable=SC2068
    xdotool $@ 2>/dev/null
}

# point_in LEFT TOP WIDTH HEIGHT: a random point of that part of the
# window's client area, on the screen, in $px $py.
px=0
py=0
point_in() {
    local x y w h
    # A box may have gone meanwhile: its place is then 0, 0.
    read -r x y w h < <(client_geometry "$target" 2>/dev/null)
    pick "$3"
    px=$((${x:-0} + $1 + r))
    pick "$4"
    py=$((${y:-0} + $2 + r))
}
# The controls' places in the client area.
readonly kAnywhere="0 0 $kWidth $kHeight" kMemo1="8 176 281 225" kMemo2="304 176 281 225" kEdit1="8 136 577 21"
readonly kList="304 24 281 105" kScrollBar="24 32 153 16" kButton1="16 80 75 25" kButton2="112 80 75 25"
readonly kButton3="208 80 75 25"
places=("$kAnywhere" "$kAnywhere" "$kAnywhere" "$kMemo1" "$kMemo2" "$kEdit1" "$kList" "$kScrollBar" "$kButton1"
    "$kButton1" "$kButton2" "$kButton3" "$kButton3")
somewhere() {
    if [ "$target" != "$win" ]; then
        point_in 0 0 "$tw" "$th"
        return
    fi
    pick "${#places[@]}"
    # shellcheck disable=SC2086
    point_in ${places[$r]}
}

keys=(a b c d e f g h i j k l m n o p q r s t u v w x y z A K Q Y N 0 1 7 9 space period comma minus
    aacute eacute iacute oacute odiaeresis odoubleacute uacute udiaeresis udoubleacute
    Aacute Eacute Odoubleacute Udoubleacute
    Return Return KP_Enter Tab Tab shift+Tab Escape Escape BackSpace Delete Insert
    Up Down Left Right Home End Prior Next shift+Left shift+Right shift+Home shift+End
    y n Y N alt+y alt+n alt+i alt+p alt+m
    ctrl+a ctrl+c ctrl+v ctrl+x ctrl+z ctrl+y ctrl+shift+z ctrl+Home ctrl+End ctrl+Left ctrl+Right
    shift+Insert ctrl+Insert shift+Delete ctrl+BackSpace ctrl+Delete ctrl+Return ctrl+Tab ctrl+shift+Tab
    F1 F2 F3 F5 F6 F7 F8 F9 F10 F11 F12 shift+F10 Menu)
answers=(y n Y N Escape Return space Tab shift+Tab Left Right alt+y alt+n)
words=(alma "Pitagorasz tétele" "ő ű á" "7 * 8 = 56" "a²+b²=c²" "árvíztűrő tükörfúrógép")
buttons=(1 1 1 2 3)

one_action() {
    target=$win
    tw=$kWidth
    th=$kHeight
    # A box, a menu or another window of the program: answered more often
    # than not.
    local others
    others=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | grep -vx "$win" | head -n 1)
    if [ -n "$others" ]; then
        echo "# open: $(xdotool getwindowname "$others" 2>/dev/null)" >>"$actions"
        pick 3
        if [ "$r" -lt 2 ]; then
            target=$others
            read -r _ _ tw th < <(client_geometry "$target" 2>/dev/null)
            if [ "${tw:-0}" -le 0 ] || [ "${th:-0}" -le 0 ]; then
                tw=1 th=1
            fi
            pick 3
            if [ "$r" -lt 2 ]; then
                choose "${answers[@]}"
                act key "$choice"
                return
            fi
        fi
    fi
    pick 100
    if [ "$r" -lt 40 ]; then
        choose "${keys[@]}"
        act key "$choice"
    elif [ "$r" -lt 45 ]; then
        choose "${words[@]}"
        echo "type $choice" >>"$actions"
        xdotool type --delay 20 "$choice" 2>/dev/null
    elif [ "$r" -lt 70 ]; then
        somewhere
        choose "${buttons[@]}"
        act mousemove "$px" "$py" click "$choice"
    elif [ "$r" -lt 78 ]; then
        somewhere
        act mousemove "$px" "$py" click --repeat 2 --delay 80 1
    elif [ "$r" -lt 84 ]; then
        somewhere
        choose 4 5 6 7
        pick 5
        act mousemove "$px" "$py" click --repeat $((r + 1)) "$choice"
    elif [ "$r" -lt 94 ]; then
        # A drag, mostly from one pane to the other.
        local from to fx fy
        choose "$kMemo1" "$kMemo2" "$kAnywhere"
        from=$choice
        choose "$kMemo2" "$kMemo1" "$kAnywhere"
        to=$choice
        # shellcheck disable=SC2086
        point_in $from
        fx=$px fy=$py
        # shellcheck disable=SC2086
        point_in $to
        act mousemove "$fx" "$fy" mousedown 1
        sleep 0.1
        act mousemove $(((fx + px) / 2)) $(((fy + py) / 2))
        sleep 0.1
        act mousemove "$px" "$py" mouseup 1
    elif [ "$r" -lt 97 ]; then
        # Text chosen with the mouse, which the program then owns as the
        # primary selection, and pasted elsewhere.
        choose "$kMemo1" "$kMemo2" "$kEdit1"
        # shellcheck disable=SC2086
        point_in $choice
        act mousemove "$px" "$py" click --repeat 2 --delay 80 1
        choose "$kMemo1" "$kMemo2" "$kEdit1"
        # shellcheck disable=SC2086
        point_in $choice
        act mousemove "$px" "$py" click 2
    else
        act windowminimize "$win"
        sleep 0.3
        act windowactivate "$win"
    fi
}

deadline=$((SECONDS + seconds))
count=0
while [ "$SECONDS" -lt "$deadline" ] && [ -z "$failed" ]; do
    one_action
    count=$((count + 1))
    pick 4
    sleep "0.$((r * 5 + 5))"
    if ! running; then
        fail_run "the program died"
    elif [ $((count % 5)) -eq 0 ] && ! "$ping_window" "$win" "$kAnswerSeconds"; then
        fail_run "the program did not answer a ping within $kAnswerSeconds s"
    fi
done
echo "monkey: $count actions"

# Closed as a learner closes it: Alt+F4 until it has gone, each box first.
if [ -z "$failed" ]; then
    "$ping_window" "$win" "$kAnswerSeconds" || fail_run "the program did not answer a ping within $kAnswerSeconds s"
    for _ in $(seq 20); do
        running || break
        top=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | grep -vx "$win" | head -n 1)
        xdotool windowactivate --sync "${top:-$win}" 2>/dev/null
        xdotool key Escape alt+F4 2>/dev/null
        sleep 0.5
    done
    if running; then
        fail_run "Alt+F4 did not close the program"
    else
        wait "$app"
        status=$?
        app=""
        [ "$status" -eq 0 ] || fail_run "the program ended with status $status"
    fi
fi
[ -n "$app" ] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
app=""

if grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: [A-Za-z]*Sanitizer' "$program_log"; then
    fail_run "a sanitizer reported"
fi
snapshot >"$session_dir/after"
if ! cmp -s "$session_dir/before" "$session_dir/after"; then
    fail_run "files changed"
    diff "$session_dir/before" "$session_dir/after"
fi

if [ -n "$failed" ]; then
    echo "monkey: FAILED: $failed (seed $seed, after $count actions)"
    echo "# the last actions (all of them in $actions):"
    tail -n 15 "$actions"
    echo "# the program said (all of it in $program_log):"
    tail -n 60 "$program_log"
    exit 1
fi
echo "monkey: passed (seed $seed)"
