#!/bin/bash
# The real window while its question file and its folder are slow to read,
# as on a share that answers late or never. The file is served by a small
# FUSE file system (slow_fs.py) that holds each read for as long as a case
# wants, or whose daemon stops answering altogether; the folder's listing is
# held by strace, since FUSE's own locks would hold the other lookups in the
# folder with it. The window must go on
# answering the window manager's ping, take none of the clicks made
# meanwhile, keep what is typed into the answer pane, let Esc leave a read
# that never returns, and close at once however long a read would still
# take; and it must answer throughout the reveal of the largest crib.
#
# check_slow_reads.sh TUDOD PING_WINDOW CLIPBOARD_TEXT
set -u

tudod=$(realpath "$1")
ping_window=$(realpath "$2")
clipboard_text=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=xsession.sh
source "$here/xsession.sh"
# shellcheck source-path=SCRIPTDIR source=checks.sh
source "$here/checks.sh"
app=""
server=""
tracer=""
mounted_once=""
share="$session_dir/share"
log="$session_dir/fs.log"
# Where start runs the program.
folder=$share

unserve() {
    [ -n "$tracer" ] && kill -9 "$tracer" 2>/dev/null
    tracer=""
    [ -n "$app" ] && kill -9 "$app" 2>/dev/null
    app=""
    fusermount3 -uz "$share" 2>/dev/null
    [ -n "$server" ] && kill -9 "$server" 2>/dev/null && wait "$server" 2>/dev/null
    server=""
}
trap 'unserve; end_session; rm -rf "$session_dir"' EXIT

for tool in fusermount3 /usr/bin/python3 strace; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps.sh" >&2; exit 1; }
done
if [ ! -c /dev/fuse ]; then
    echo "1..0 # SKIP no /dev/fuse: no FUSE file system can be mounted here"
    exit 0
fi

# The window's title, as xdotool's pattern.
readonly kTitle='^Tudod a Vartonit\?$'
# The buttons' middles in the client area.
readonly kNew="53 92" kCrib="149 92" kDone="245 92"
# The question file, as the file system names it.
readonly NAME=/lassu.txt
# A place in the answer pane, and the file list's first two rows.
readonly kAnswer="150 290" kRow0="340 31" kRow1="340 44"

# serve READ_DELAY LIST_DELAY [OTHER_DELAY | fast | fail=FLAG]...: the slow
# folder, mounted; with fast, with gyors.txt beside lassu.txt, read at once;
# with fail=FLAG, a listing fails while FLAG exists.
serve() {
    mkdir -p "$share"
    : >"$log"
    /usr/bin/python3 "$here/slow_fs.py" "$share" "$1" "$2" "$log" "${@:3}" >"$session_dir/fs-server.log" 2>&1 &
    server=$!
    # A look-up in the folder may be held too: the mount is looked for.
    if ! eventually 10 grep -q " $share fuse" /proc/self/mounts || ! eventually 10 test -d "$share/."; then
        # Only the first mount can fail for want of FUSE; later ones are the
        # same as it.
        if [ -z "$mounted_once" ]; then
            echo "1..0 # SKIP no FUSE file system can be mounted here:"
            sed 's/^/# /' "$session_dir/fs-server.log"
            exit 0
        fi
        cat "$session_dir/fs-server.log"
        exit 1
    fi
    mounted_once=yes
}

# start [TRACER...]: the program in the slow folder, run by TRACER when
# given; sets app (and tracer), and win once its window shows.
# shown_after holds the seconds from the start until the window showed.
# The program's own arguments, for the cases that give any.
tudod_args=()
start() {
    local began=$EPOCHREALTIME
    (cd "$folder" && exec "$@" "$tudod" "${tudod_args[@]}") >>"$session_dir/tudod.log" 2>&1 &
    app=$!
    if [ "$#" -gt 0 ]; then
        tracer=$app
        eventually 10 pgrep -P "$tracer" -x tudod
        app=$(pgrep -P "$tracer" -x tudod)
    fi
    win=""
    eventually 20 sh -c "xdotool search --onlyvisible --pid $app | grep -q ." && win=$(visible_window "$app")
    shown_after=$(awk -v began="$began" -v now="$EPOCHREALTIME" 'BEGIN { printf "%.2f", now - began }')
    [ -n "$win" ] && eventually 5 sh -c "xprop -id $win _NET_FRAME_EXTENTS | grep -q ="
}

answers_ping() { "$ping_window" "$win" 1; }
# answers_throughout SECONDS: every ping in that time is answered within 1 s.
answers_throughout() {
    local end=$((SECONDS + $1))
    while [ "$SECONDS" -lt "$end" ]; do
        answers_ping || return 1
        sleep 0.3
    done
}
asked() { grep -c "^$1\$" "$log"; }
# shown_within SECONDS: the window showed within that long of the start.
shown_within() { test -n "$win" && awk -v after="$shown_after" -v limit="$1" 'BEGIN { exit !(after < limit) }'; }
# poses_within SECONDS: Új felcsi, clicked every 2 s, poses the folder's
# question (opens its file) within that long, and every ping meanwhile is
# answered.
poses_within() {
    local end=$((SECONDS + $1))
    while [ "$SECONDS" -lt "$end" ]; do
        answers_ping || return 1
        click_client "$win" $kNew
        answers_throughout 2 || return 1
        grep -q "^open $NAME\$" "$log" && return 0
    done
    return 1
}
# double_click_client WINDOW X Y
double_click_client() {
    local x y w h
    read -r x y w h < <(client_geometry "$1")
    gesture "mousemove $((x + $2)) $((y + $3))"
    xdotool click --repeat 2 --delay 100 1
    sleep 0.3
}
# pane_holds TEXT: the focused pane's whole text, copied, is TEXT.
pane_holds() {
    gesture "key --clearmodifiers ctrl+a" "key --clearmodifiers ctrl+c"
    [ "$("$clipboard_text" 2)" = "$1" ]
}
box_shown() { xdotool search --onlyvisible --pid "$app" --name "$1" 2>/dev/null | grep -vxq "$win"; }
ended() { ! kill -0 "$app" 2>/dev/null; }
# Its main thread has ended, the process waits only for the file system.
exited() { grep -q '^[0-9]* ([^)]*) Z' "/proc/$app/stat" 2>/dev/null || ended; }
close_window() { gesture "windowactivate --sync $win" "key alt+F4"; }
# ends_with_zero: the program ends, with status 0.
ends_with_zero() {
    eventually 5 ended || return 1
    wait "$app"
    local status=$?
    app=""
    [ "$status" -eq 0 ]
}

start_session 1024x768

# A task whose read takes 10 s.
serve 10 0
start
check "the window appears" test -n "$win"
if [ -n "$win" ]; then
    click_client "$win" $kNew
    check "it answers the window manager throughout a 10-s read" answers_throughout 8
    # A reveal and a judgement asked for while the task is read.
    click_client "$win" $kCrib
    click_client "$win" $kDone
    sleep 3
    check "the clicks made during the read had no effect: one read of the file" test "$(asked read)" -eq 1
    check "the clicks made during the read had no effect: no confirm box" not box_shown '^Confirm$'
    click_client "$win" $kDone
    check "a click after the read is taken" eventually 5 box_shown '^Confirm$'
    xdotool key --clearmodifiers Escape
    sleep 0.3
    close_window
    check "it ends with status 0" ends_with_zero
fi
unserve

# Typing while a task is read for 3 s: what was typed after the click is
# the new task's answer, what was typed before it goes.
serve 3 0
start
if [ -n "$win" ]; then
    click_client "$win" $kAnswer
    xdotool type --delay 40 "old answer "
    click_client "$win" $kNew
    click_client "$win" $kAnswer
    xdotool type --delay 40 "typed while reading"
    check "the task is asked for while the learner types" test "$(asked read)" -eq 1
    # The read's 3 s from the click, and a moment for the task to show.
    sleep 3
    check "text typed during a 3-s pose is in the pane afterwards" pane_holds "typed while reading"
    close_window
    check "it ends with status 0" ends_with_zero
else
    fail "the window appears for typing during a slow read"
fi
unserve

# A read that never returns, left with Esc: the learner drills on with
# another file, and judges on the same tallies.
serve never 0 fast
start
if [ -n "$win" ]; then
    double_click_client "$win" $kRow0
    check "the quick file is posed" eventually 5 test "$(asked 'read fast')" -ge 1
    click_client "$win" $kDone
    check "a judgement before the hung read" eventually 5 box_shown '^Confirm$'
    xdotool key --clearmodifiers y
    sleep 0.3
    double_click_client "$win" $kRow1
    check "the read that never returns is asked for" eventually 5 test "$(asked read)" -eq 1
    quick_reads=$(asked 'read fast')
    xdotool key --clearmodifiers Escape
    sleep 0.3
    double_click_client "$win" $kRow0
    check "after Esc, a pose of another file is taken" eventually 5 test "$(asked 'read fast')" -gt "$quick_reads"
    click_client "$win" $kDone
    check "and so is a judgement, in the same run: the tallies stand" eventually 5 box_shown '^Confirm$'
    xdotool key --clearmodifiers y
    sleep 0.3
    check "it answers the window manager with the read left behind" answers_ping
    close_window
    check "closing with a read left behind removes the window within a second" \
        eventually 1 not sh -c "xdotool search --onlyvisible --pid $app | grep -q ."
    # As above: the daemon holds the process's id until it answers.
    { kill -9 "$server"; wait "$server"; } 2>/dev/null
    check "with status 0" ends_with_zero
else
    fail "the window appears for a read left with Esc"
fi
unserve

# A crib capped at 32 MiB, from a local folder: the window answers its ping
# throughout the reveal, while the pane takes the crib in steps.
folder="$session_dir/big"
mkdir -p "$folder"
/usr/bin/python3 -c '
import sys
line = "árvíztűrő tükörfúrógép, a megoldás egy sora\r\n".encode()
with open(sys.argv[1], "wb") as out:
    out.write(b"Nagy puska\r\n" + line * (34 * 1024 * 1024 // len(line)))
' "$folder/nagy.txt"
start
if [ -n "$win" ]; then
    click_client "$win" $kNew
    sleep 1
    click_client "$win" $kCrib
    check "during the reveal of a crib capped at 32 MiB the window answers its ping within 1 s throughout" \
        answers_throughout 5
    close_window
    check "it ends with status 0" ends_with_zero
else
    fail "the window appears for the capped crib"
fi
folder=$share

# A read that never returns, and the window closed meanwhile.
serve never 0
start
if [ -n "$win" ]; then
    click_client "$win" $kNew
    check "the read is asked for" eventually 5 test "$(asked read)" -eq 1
    check "it answers the window manager while a read hangs" answers_throughout 2
    close_window
    check "closing during a hung read removes the window within a second" \
        eventually 1 not sh -c "xdotool search --onlyvisible --pid $app | grep -q ."
    check "and the program ends without waiting for the read" eventually 1 exited
    # A FUSE daemon that has taken a read keeps the process's id until it
    # answers, whatever signal comes; this one never will, so end it.
    { kill -9 "$server"; wait "$server"; } 2>/dev/null
    check "with status 0" ends_with_zero
else
    fail "the window appears with a read that never returns"
fi
unserve

# A share whose daemon has stopped answering altogether: the read waits in
# the kernel's queue, and nothing else of the folder answers either.
serve 0 0
start
if [ -n "$win" ]; then
    kill -STOP "$server"
    click_client "$win" $kNew
    check "it answers the window manager while the share answers nothing" answers_throughout 2
    close_window
    check "closing then removes the window within a second" \
        eventually 1 not sh -c "xdotool search --onlyvisible --pid $app | grep -q ."
    check "and ends the program within a second" sh -c "$(declare -f eventually ended); app=$app; eventually 1 ended"
    check "with status 0" ends_with_zero
    kill -CONT "$server"
else
    fail "the window appears on a share that will stop answering"
fi
unserve

# A folder each of whose listing's reads takes 3 s.
serve 0 0
: >"$session_dir/trace.log"
start strace -f -qq --seccomp-bpf -o "$session_dir/trace.log" -P "$share" -e trace=getdents64 \
    -e inject=getdents64:delay_enter=3000000
check "a slow folder's window is shown before the listing ends" \
    sh -c "test -n '$win' && ! grep -q '= 0 (DELAYED)' '$session_dir/trace.log'"
if [ -n "$win" ]; then
    # With the list still empty, Új felcsi would say the list has no item.
    click_client "$win" $kNew
    sleep 0.5
    check "Új felcsi waits for the list: no error box" not box_shown '^Tudod$'
    check "it answers the window manager while the folder is listed" answers_throughout 2
    check "nothing was read meanwhile" test "$(asked read)" -eq 0
    # Each of the listing's reads is held, its last, empty one too.
    eventually 15 grep -q '= 0 (DELAYED)' "$session_dir/trace.log"
    sleep 0.5
    click_client "$win" $kNew
    check "once listed, Új felcsi poses the folder's question" eventually 5 test "$(asked read)" -eq 1
    close_window
    # strace ends with the program's own status.
    eventually 5 ended
    app=$tracer
    tracer=""
    check "it ends with status 0" ends_with_zero
fi
unserve

# A share every operation in whose folder takes 8 s: each look-up of a
# name in it, each open of it or of its file, its listing and each read.
serve 8 8 8
start
check "on a share whose every operation takes 8 s, the window shows within 1 s of the start (${shown_after} s)" \
    shown_within 1
if [ -n "$win" ]; then
    check "it answers the window manager while the folder is opened and listed" answers_throughout 6
    check "once the list is in, Új felcsi poses the folder's question, the window answering throughout" \
        poses_within 90
    check "it answers the window manager while the question is opened and read" answers_throughout 4
    close_window
    check "closing then removes the window within a second" \
        eventually 1 not sh -c "xdotool search --onlyvisible --pid $app | grep -q ."
    check "and the program ends without waiting for the share" eventually 1 exited
    { kill -9 "$server"; wait "$server"; } 2>/dev/null
    check "with status 0" ends_with_zero
fi
unserve

# A share that never answers anything in its folder.
serve never never never
start
check "on a share that never answers, the window shows within 1 s of the start (${shown_after} s)" shown_within 1
if [ -n "$win" ]; then
    check "it answers the window manager while the folder never opens" answers_throughout 3
    check "the folder's open is asked for, and nothing after it" \
        sh -c "grep -q '^opendir /\$' '$log' && ! grep -qv '^opendir /\$' '$log'"
    close_window
    check "closing removes the window within a second" \
        eventually 1 not sh -c "xdotool search --onlyvisible --pid $app | grep -q ."
    check "and the program ends without waiting for the share" eventually 1 exited
    { kill -9 "$server"; wait "$server"; } 2>/dev/null
    check "with status 0" ends_with_zero
fi
unserve

# Another program's window to leave the program for and come back from:
# its process in other_pid, its window in other.
open_elsewhere() {
    xmessage -title elsewhere -geometry 200x100+10+10 "another program" 2>/dev/null &
    other_pid=$!
    eventually 10 sh -c "xdotool search --onlyvisible --name '^elsewhere\$' | grep -q ."
    other=$(xdotool search --onlyvisible --name '^elsewhere$' | head -n 1)
}

# A followed folder listed again when the learner comes back to the program,
# each of the listing's reads taking 3 s: the window answers, and poses.
serve 0 0
: >"$session_dir/trace.log"
tudod_args=(--follow)
start strace -f -qq --seccomp-bpf -o "$session_dir/trace.log" -P "$share" -e trace=getdents64 \
    -e inject=getdents64:delay_enter=3000000
tudod_args=()
if [ -n "$win" ]; then
    # The start's listing, then the first listing of the followed folder.
    listings() { grep -c '= 0 (DELAYED)' "$session_dir/trace.log"; }
    eventually 30 test "$(listings)" -ge 2
    sleep 0.5
    open_elsewhere
    before=$(grep -c getdents64 "$session_dir/trace.log")
    gesture "windowactivate --sync $other" "windowactivate --sync $win"
    check "coming back to the program lists the followed folder again" \
        eventually 5 test "$(grep -c getdents64 "$session_dir/trace.log")" -gt "$before"
    check "it answers the window manager while the folder is listed again" answers_throughout 2
    click_client "$win" $kNew
    check "and poses meanwhile" eventually 2 test "$(asked read)" -eq 1
    kill "$other_pid"
    wait "$other_pid" 2>/dev/null
    close_window
    eventually 5 ended
    app=$tracer
    tracer=""
    check "it ends with status 0" ends_with_zero
fi
unserve

# A followed folder on a share whose listing, as the learner comes back to
# the program, fails once with an I/O error: the list keeps its names, and
# the next return lists the folder.
flag="$session_dir/fail-listing"
serve 0 0 0 "fail=$flag"
tudod_args=(--follow)
start
tudod_args=()
if [ -n "$win" ]; then
    # The start's listing, then the first listing of the followed folder.
    eventually 30 test "$(asked list)" -ge 2
    sleep 0.5
    open_elsewhere
    : >"$flag"
    gesture "windowactivate --sync $other" "windowactivate --sync $win"
    check "coming back to the program lists the share again, and that listing fails" \
        eventually 5 test "$(asked 'list failed')" -eq 1
    sleep 0.5
    click_client "$win" $kNew
    check "the failed listing kept the list: Új felcsi poses its question" eventually 3 test "$(asked read)" -ge 1
    check "and says nothing of an empty list" not box_shown '^Tudod$'
    before=$(asked list)
    gesture "windowactivate --sync $other" "windowactivate --sync $win"
    check "the next return lists the share" eventually 5 test "$(asked list)" -gt "$before"
    check "the failed listing was not tried again meanwhile" test "$(asked 'list failed')" -eq 1
    kill "$other_pid"
    wait "$other_pid" 2>/dev/null
    close_window
    check "it ends" eventually 5 ended
    check "with status 0" ends_with_zero
fi
unserve

if [ "$failures" -ne 0 ]; then
    echo "# the program's output:"
    sed 's/^/# /' "$session_dir/tudod.log"
fi
[ "$failures" -eq 0 ]
