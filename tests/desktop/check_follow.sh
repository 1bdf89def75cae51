#!/bin/bash
# The real window following its folder (--follow): a question file written
# into the folder shows in the list and can be posed, a removed one goes,
# where inotify is to be had; where it is not, the list is right once the
# learner comes back to the program from another one. Without --follow the
# list stays as it was at start. What the program opens is read from strace,
# which also takes inotify away from it for the case without.
#
# The folder removed and made again at its path is followed there, each
# time. Under a client of the accessibility bus (tests/desktop/list_reader.py,
# as a screen reader reads the list), names saved above the chosen one leave
# it chosen and in view, and rows removed while it reads them print nothing.
# The script runs on a session bus of its own for that.
#
# check_follow.sh TUDOD EXAMPLES_DIR
set -u

# shellcheck source-path=SCRIPTDIR source=own_bus.sh
source "$(dirname "$0")/own_bus.sh"
on_own_bus TUDOD_FOLLOW_BUS "$0" "$@"

tudod=$(realpath "$1")
examples=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=xsession.sh
source "$here/xsession.sh"
# shellcheck source-path=SCRIPTDIR source=checks.sh
source "$here/checks.sh"
app=""
tracer=""
other_pid=""
# The program first: strace ends with it.
stop() {
    [ -n "$app" ] && kill "$app" 2>/dev/null
    [ -n "$tracer" ] && wait "$tracer" 2>/dev/null
    tracer=""
    app=""
}
trap 'stop; [ -n "$other_pid" ] && kill "$other_pid" 2>/dev/null; end_session; rm -rf "$session_dir"' EXIT

command -v strace >/dev/null || { echo "strace is missing: run scripts/install-deps.sh" >&2; exit 1; }

folder="$session_dir/questions"
trace="$session_dir/trace.log"
readonly kLast=11_haromszog_terulet.txt kNew=zz_uj.txt

# The question files a start copies into its folder.
seed=$examples

# start STRACE_OPTION... -- TUDOD_OPTION...: the program in a fresh folder of
# the seed's files, under strace; sets tracer, app, win and said, where the
# program's output of this start begins in tudod.log.
start() {
    rm -rf "$folder"
    mkdir -p "$folder"
    cp "$seed"/*.txt "$folder"
    : >"$trace"
    touch "$session_dir/tudod.log"
    said=$(($(stat -c %s "$session_dir/tudod.log") + 1))
    local traced=()
    while [ "$1" != -- ]; do
        traced+=("$1")
        shift
    done
    shift
    (cd "$folder" && exec strace -f -qq -o "$trace" -e trace=openat,inotify_init1,inotify_add_watch "${traced[@]}" "$tudod" "$@") \
        >>"$session_dir/tudod.log" 2>&1 &
    tracer=$!
    eventually 10 pgrep -P "$tracer" -x tudod
    app=$(pgrep -P "$tracer" -x tudod)
    win=""
    eventually 20 sh -c "xdotool search --onlyvisible --pid $app | grep -q ." && win=$(visible_window "$app")
    [ -n "$win" ] && eventually 5 sh -c "xprop -id $win _NET_FRAME_EXTENTS | grep -q ="
    # Drill start and the first listing done.
    sleep 1
}

# opened NAME: how many times the program has opened that question file.
opened() { grep -c "openat([^,]*, \"$1\", O_RDONLY" "$trace"; }
# poses_last NAME: the list's last name, posed with the keyboard, is NAME.
poses_last() {
    local before
    before=$(opened "$1")
    click_client "$win" 400 70
    gesture "key End" "key Return"
    eventually 3 test "$(opened "$1")" -gt "$before"
}
# Away to another program and back, as a learner goes to the editor.
away_and_back() {
    gesture "windowactivate --sync $other" "windowactivate --sync $win"
    sleep 0.5
}

start_session 1024x768
xmessage -title editor -geometry 200x100+10+10 "the editor" 2>/dev/null &
other_pid=$!
eventually 10 sh -c "xdotool search --onlyvisible --name '^editor\$' | grep -q ." || fail "another window appears"
other=$(xdotool search --onlyvisible --name '^editor$' | head -n 1)

# --- Followed, with inotify ---
start -- --follow
check "with --follow the window appears" test -n "$win"
if [ -n "$win" ]; then
    check "at start the last name is the examples' last" poses_last "$kLast"
    # strace -f puts each call's thread first; the loop's is the process's own.
    # A call that another thread's interrupts is split into an unfinished
    # line and a resumed one, which bears its result (after two blanks, in
    # strace 6.13).
    watcher=$(awk '
        /inotify_add_watch\([0-9]+, "\/proc\/self\/fd\/[0-9]+", / {
            if ($0 ~ /\) += [0-9]+$/) { print $1; exit }
            if ($0 ~ /<unfinished \.\.\.>$/) asked[$1] = 1
        }
        /<\.\.\. inotify_add_watch resumed>.*\) += [0-9]+$/ && ($1 in asked) { print $1; exit }
    ' "$trace")
    check "the watch is set through the folder's descriptor" test -n "$watcher"
    check "the watch is set off the event loop's thread" test -n "$watcher" -a "$watcher" != "$app"
    printf 'Uj feladat\r\nmegoldas\r\n' >"$folder/$kNew.tmp"
    mv "$folder/$kNew.tmp" "$folder/$kNew"
    sleep 2
    check "a file saved into the folder shows within 2 s, and is posed" poses_last "$kNew"
    check "the save by rename left no name of its own" test "$(opened "$kNew.tmp")" -eq 0
    rm "$folder/$kNew"
    sleep 2
    check "a removed file goes from the list" poses_last "$kLast"
    # A folder replaced at its path, as version control does.
    mv "$folder" "$folder.old"
    mkdir "$folder"
    cp "$folder.old"/*.txt "$folder"
    printf 'Masik\r\n' >"$folder/$kNew"
    rm -rf "$folder.old"
    sleep 2.5
    check "a folder replaced at its path is followed there" poses_last "$kNew"
fi
stop

# --- Followed, the folder removed and made again, twice ---
start -- --follow
check "with --follow the window appears again" test -n "$win"
if [ -n "$win" ]; then
    for round in 1 2; do
        rm -rf "$folder"
        sleep 1
        mkdir "$folder"
        cp "$examples"/*.txt "$folder"
        printf 'Ujra %s\r\n' "$round" >"$folder/zz_ujra$round.txt"
        sleep 2
        check "a folder removed and made again ($round) is followed there, and posed from" poses_last "zz_ujra$round.txt"
    done
fi
stop

# --- Followed, under a client of the accessibility bus ---
reader() { /usr/bin/python3 "$here/list_reader.py" "$app" "$@"; }
screen_reader_enabled() {
    gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
        --method org.freedesktop.DBus.Properties.Set org.a11y.Status ScreenReaderEnabled "<$1>" >/dev/null
}
if /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
    seed="$session_dir/amz"
    mkdir -p "$seed"
    for name in a m z; do printf 'Feladat %s\r\n' "$name" >"$seed/$name.txt"; done
    screen_reader_enabled true
    start -- --follow
    check "under a reader the window appears" test -n "$win"
    if [ -n "$win" ]; then
        # m.txt chosen with the keyboard, as a learner of a screen reader does.
        click_client "$win" 400 70
        gesture "key Home" "key Down"
        for i in $(seq -w 0 19); do printf 'B\r\n' >"$folder/b$i.txt"; done
        sleep 2
        check "20 names saved above the chosen one leave it chosen and in view" \
            test "$(reader chosen)" = "m.txt shown"
        before=$(opened m.txt)
        gesture "key Return"
        check "Enter poses the chosen name" eventually 3 test "$(opened m.txt)" -gt "$before"
        # Rows removed while a reader reads them, one by one.
        for i in $(seq -w 0 1999); do : >"$folder/c$i.txt"; done
        sleep 3
        gone=$(mktemp -p "$session_dir")
        reader read 6 >"$gone" &
        reading=$!
        sleep 1.5
        rm -f "$folder"/c*.txt
        wait "$reading"
        check "the reader asked for rows that had gone" test "$(cat "$gone")" -gt 0
        check "rows removed under a reader print nothing" test -z "$(tail -c +"$said" "$session_dir/tudod.log")"
    fi
    stop
    screen_reader_enabled false
    seed=$examples
else
    fail "pyatspi is missing: run scripts/install-deps.sh"
fi

# --- Followed, with no inotify to be had ---
start -e inject=inotify_init1:error=EMFILE -- --follow
check "with no inotify the window appears" test -n "$win"
if [ -n "$win" ]; then
    check "inotify was refused" grep -q 'inotify_init1(.*EMFILE' "$trace"
    printf 'Uj feladat\r\n' >"$folder/$kNew"
    sleep 2
    check "with no inotify a new file waits" poses_last "$kLast"
    away_and_back
    check "with no inotify the list is right once the learner comes back" poses_last "$kNew"
    check "nothing was said of the missing watch" not grep -qi inotify "$session_dir/tudod.log"
fi
stop

# --- Not followed: the list is the start's ---
start --
check "without --follow the window appears" test -n "$win"
if [ -n "$win" ]; then
    printf 'Uj feladat\r\n' >"$folder/$kNew"
    sleep 2
    away_and_back
    check "without --follow a new file never shows" poses_last "$kLast"
    check "without --follow no watch is set" not grep -q inotify_init1 "$trace"
fi
stop

if [ "$failures" -ne 0 ]; then
    echo "# the program's output:"
    sed 's/^/# /' "$session_dir/tudod.log"
fi
[ "$failures" -eq 0 ]
