#!/bin/bash
# The real window while its question file and its folder are slow to read,
# as on a share that answers late or never. The file is served by a small
# FUSE file system (slow_fs.py) that holds each read for as long as a case
# wants, or whose daemon stops answering altogether; the folder's listing is
# held by strace, since FUSE's own locks would hold the other lookups in the
# folder with it. The window must go on
# answering the window manager's ping, take none of the clicks made
# meanwhile, and close at once however long a read would still take.
#
# check_slow_reads.sh TUDOD PING_WINDOW
set -u

tudod=$(realpath "$1")
ping_window=$(realpath "$2")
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

# serve READ_DELAY LIST_DELAY [OTHER_DELAY]: the slow folder, mounted.
serve() {
    mkdir -p "$share"
    : >"$log"
    /usr/bin/python3 "$here/slow_fs.py" "$share" "$1" "$2" "$log" "${3:-0}" >"$session_dir/fs-server.log" 2>&1 &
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
start() {
    local began=$EPOCHREALTIME
    (cd "$share" && exec "$@" "$tudod") >>"$session_dir/tudod.log" 2>&1 &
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

if [ "$failures" -ne 0 ]; then
    echo "# the program's output:"
    sed 's/^/# /' "$session_dir/tudod.log"
fi
[ "$failures" -eq 0 ]
