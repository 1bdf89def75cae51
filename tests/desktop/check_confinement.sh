#!/bin/bash
# The real program, confined from its start, can write nothing: gdb
# attaches to it and has each of its threads try to make a file in the
# question folder, the home folder and /tmp, and the main thread try to
# remove, rename, link, truncate and make folders, and to connect over TCP.
# Each is refused with EACCES, where the kernel's Landlock ABI knows the
# right, and nothing is made. So with its window up on X11; with the menu's
# chooser open, under GNOME with Qt's GTK platform theme; on Wayland itself
# with that theme, whose GLib thread (gmain) then runs; and with the X
# display over TCP, whose port alone stays open to connect to. The program
# built with its confinement switched off (TUDOD_CONFINE=OFF) must do them
# all, or the checks prove nothing. The builds that pretend an older kernel
# take the path of Debian 12's (ABI 2), Debian 13's (ABI 6) and the first
# with TCP rights (ABI 4).
#
# A screen reader that starts once the window is up still reads it. The
# script runs on a session bus of its own for that.
#
# check_confinement.sh TUDOD UNCONFINED ABI6 ABI2 ABI4 EXAMPLES_DIR
set -u

# shellcheck source-path=SCRIPTDIR source=own_bus.sh
source "$(dirname "$0")/own_bus.sh"
on_own_bus TUDOD_CONFINEMENT_BUS "$0" "$@"

tudod=$(realpath "$1")
unconfined=$(realpath "$2")
abi6=$(realpath "$3")
abi2=$(realpath "$4")
abi4=$(realpath "$5")
examples=$(realpath "$6")
# shellcheck source-path=SCRIPTDIR source=xsession.sh
source "$(dirname "$0")/xsession.sh"
# shellcheck source-path=SCRIPTDIR source=checks.sh
source "$(dirname "$0")/checks.sh"
command -v gdb >/dev/null || { echo "gdb is missing: run scripts/install-deps.sh" >&2; exit 1; }
app=""
weston_pid=""
tcp_xvfb=""
trap '[ -n "$app" ] && kill "$app" 2>/dev/null; for pid in $weston_pid $tcp_xvfb; do kill "$pid" 2>/dev/null; done
    end_session; rm -rf "$session_dir"' EXIT

readonly kEacces=13
readonly kTitle="Tudod a Vartonit?"
# open()'s O_WRONLY | O_CREAT, in octal as gdb reads it.
readonly kCreate=0101

start_session 1024x768
folder=$session_dir/questions
mkdir -p "$folder"
cp "$examples"/*.txt "$folder"
printf 'keep\n' >"$folder/kept"

# in_program EXPRESSION...: the values gdb prints for each EXPRESSION,
# evaluated in the running program, on its main thread, one a line.
in_program() {
    local arguments=() expression
    for expression in "$@"; do
        arguments+=(-ex "print $expression")
    done
    gdb -p "$app" -batch -nx "${arguments[@]}" 2>>"$session_dir/gdb.log" | sed -n 's/^\$[0-9]* = //p'
}

# on_every_thread EXPRESSION: the number of threads gdb stopped, then the
# value it prints for the expression on each of them, one a line. Counted
# in the same attach: a thread the program starts or ends meanwhile is in
# both or in neither.
on_every_thread() {
    # shellcheck disable=SC2016 # gdb's own variable
    gdb -p "$app" -batch -nx -ex 'print $_inferior_thread_count' -ex "thread apply all -q print $1" \
        2>>"$session_dir/gdb.log" | sed -n 's/^\$[0-9]* = //p'
}

# thread_count: how many threads the program runs now.
thread_count() { find "/proc/$app/task" -mindepth 1 -maxdepth 1 | wc -l; }

# What a call gave: its result when it worked, minus errno when not.
outcome() { echo "(long)($1) < 0 ? -(long)*(int *)__errno_location() : 0"; }

# A TCP connection to 127.0.0.1, port 1: refused by Landlock (EACCES), or
# else by the loopback's stack, where nothing listens there. connect() is
# called through a plain pointer: the C library declares its address a
# transparent union, which gdb would pass by value.
readonly kConnect="((int (*)(int, const void *, unsigned))connect)((int)socket(2, 1, 0), \"\\002\\000\\000\\001\\177\\000\\000\\001\\000\\000\\000\\000\\000\\000\\000\\000\", 16)"

# a11y_call DESTINATION PATH METHOD [ARGUMENT...]: a call on the
# accessibility bus.
a11y_call() {
    local destination=$1 path=$2 method=$3
    shift 3
    gdbus call --address "$a11y_bus" --dest "$destination" --object-path "$path" --method "$method" "$@"
}

# screen_reader_enabled true|false: what a screen reader says as it starts
# and ends.
screen_reader_enabled() {
    gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
        --method org.freedesktop.DBus.Properties.Set org.a11y.Status ScreenReaderEnabled "<$1>" >/dev/null
}

# window_name_read: the accessible name of the program's first top level,
# as a screen reader finds it through the registry.
window_name_read() {
    local peer pid root
    for peer in $(a11y_call org.a11y.atspi.Registry /org/a11y/atspi/accessible/root \
        org.a11y.atspi.Accessible.GetChildren | grep -o "':[0-9.]*'" | tr -d "'"); do
        pid=$(a11y_call org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.GetConnectionUnixProcessID "$peer" | grep -o '[0-9][0-9]*' | tail -n 1)
        [ "$pid" = "$app" ] || continue
        root=$(a11y_call "$peer" /org/a11y/atspi/accessible/root org.a11y.atspi.Accessible.GetChildren |
            grep -o "objectpath '[^']*'" | head -n 1 | sed "s/objectpath '\(.*\)'/\1/")
        a11y_call "$peer" "$root" org.freedesktop.DBus.Properties.Get org.a11y.atspi.Accessible Name
        return
    done
    return 1
}

screen_reader_reads() {
    screen_reader_enabled true
    a11y_bus=$(gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
        --method org.a11y.Bus.GetAddress | sed -n "s/^('\(.*\)',)\$/\1/p")
    local ok=1
    eventually 30 sh -c "$(declare -f a11y_call window_name_read); a11y_bus='$a11y_bus' app=$app
        window_name_read | grep -qF \"'$kTitle'\"" && ok=0
    # The next program starts with no screen reader again.
    screen_reader_enabled false
    return "$ok"
}

# window_sum: a checksum of the program's window as drawn.
window_sum() { xwd -silent -id "$(visible_window "$app")" | cksum; }
# window_changes: the window is drawn anew within a few ticks of its
# countdown.
window_changes() {
    local before
    before=$(window_sum)
    eventually 10 bash -c "$(declare -f window_sum visible_window); app=$app; [ \"\$(window_sum)\" != '$before' ]"
}

# check_program NAME PROGRAM CONFINED ABI_LIMIT MODE: starts PROGRAM in the
# question folder and tries everything in it. MODE: x11, its window; chooser,
# the menu's chooser open under GNOME with Qt's GTK theme; wayland, on
# Wayland itself with that theme; tcp, its window on an X display over TCP,
# where a question is posed.
check_program() {
    local name=$1 program=$2 confined=$3 limit=$4 mode=$5
    local -a environment=(QT_QPA_PLATFORM=xcb) arguments=()
    local display=$DISPLAY
    case $mode in
        chooser)
            environment+=(XDG_CURRENT_DESKTOP=GNOME)
            arguments=(--choose-folder) ;;
        wayland) environment=(-u DISPLAY QT_QPA_PLATFORM=wayland XDG_CURRENT_DESKTOP=GNOME) ;;
        tcp)
            display=$tcp_display
            environment+=(DISPLAY="$display") ;;
    esac
    (cd "$folder" && exec env "${environment[@]}" "$program" "${arguments[@]}") >>"$session_dir/tudod.log" 2>&1 &
    app=$!
    if [ "$mode" = wayland ]; then
        # No X window to look for: the theme's GLib thread says Qt is up.
        if ! eventually 20 sh -c "grep -qx gmain /proc/$app/task/*/comm || ! kill -0 $app"; then
            fail "$name: GLib's thread runs"
            return
        fi
    elif ! DISPLAY=$display eventually 20 sh -c "xdotool search --onlyvisible --pid $app | grep -q . || ! kill -0 $app"; then
        fail "$name: the window appears"
        return
    fi
    case $mode in
        chooser)
            check "$name: the chooser is open" test "$(xdotool getwindowname "$(visible_window "$app")")" = "A kérdések mappája"
            check "$name: Qt's GTK theme is loaded" grep -q libqgtk3 "/proc/$app/maps" ;;
        wayland) check "$name: Qt's GTK theme is loaded" grep -q libqgtk3 "/proc/$app/maps" ;;
        tcp)
            # A click on "Új felcsi" poses it: its countdown then ticks. A
            # click that comes before the window has listed its folder poses
            # nothing, so it is made again until the window changes.
            local before posed=no
            before=$(DISPLAY=$display window_sum)
            for _ in 1 2 3 4 5 6 7 8 9 10; do
                DISPLAY=$display xdotool mousemove --window "$(DISPLAY=$display visible_window "$app")" 53 92 click 1
                if eventually 2 env DISPLAY="$display" \
                    bash -c "$(declare -f window_sum visible_window); app=$app; [ \"\$(window_sum)\" != '$before' ]"; then
                    posed=yes
                    break
                fi
            done
            check "$name: over TCP the window poses a question" test "$posed" = yes
            check "$name: and its countdown runs" env DISPLAY="$display" \
                bash -c "$(declare -f window_sum window_changes visible_window eventually); app=$app; window_changes" ;;
    esac
    # Yama's ptrace_scope 1 and above let no one but root attach to a
    # process that is not its child.
    if [ "$(in_program 1)" != 1 ] && grep -q 'ptrace: Operation not permitted' "$session_dir/gdb.log"; then
        echo "# gdb may not attach here (/proc/sys/kernel/yama/ptrace_scope); run as root to check the confinement"
        exit 77
    fi
    local abi threads
    abi=$(in_program '(long)syscall(444, 0, 0, 1)')
    [ "$abi" -gt "$limit" ] && abi=$limit
    if [ "$confined" = yes ] && [ "$abi" -le 0 ]; then
        echo "# $name: this kernel has no Landlock, so the program runs unconfined, as before"
        confined=no
    fi
    # Qt's X event thread, its bus thread and its pool's threads, GLib's
    # where its theme runs: none may be the way out. They start while Qt
    # does, so a loaded machine may show the window before them.
    eventually 20 sh -c "[ \$(find /proc/$app/task -mindepth 1 -maxdepth 1 | wc -l) -ge 3 ]"
    threads=$(thread_count)
    check "$name: Qt's threads run beside the main one ($threads threads)" test "$threads" -ge 3
    echo "# $name: Landlock ABI $abi"

    local where results target stopped
    for where in "$folder" "$HOME" /tmp; do
        # Named for this run: /tmp is shared with any other run of the check.
        target=$where/made-by-tudod.${session_dir##*/}
        rm -f "$target"
        results=$(on_every_thread "$(outcome "(int)open(\"$target\", $kCreate, 0644)")")
        stopped=$(head -n 1 <<<"$results")
        results=$(tail -n +2 <<<"$results")
        if [ "$confined" = yes ]; then
            check "$name: every thread is refused a new file in $where ($stopped threads)" \
                test "${stopped:-0}" -ge 3 -a "$(grep -c . <<<"$results")" -eq "${stopped:-0}" \
                -a "$(grep -cvx -- "-$kEacces" <<<"$results")" -eq 0
            check "$name: nothing is made in $where" test ! -e "$target"
        else
            check "$name, unconfined: a new file in $where is made" test -e "$target"
        fi
        rm -f "$target"
    done

    # remove, rename, link into another folder, make a folder, a link and a
    # pipe, truncate; TCP connect: what each gives.
    local -a got
    mapfile -t got < <(in_program "$(outcome "(int)unlink(\"$folder/kept\")")" \
        "$(outcome "(int)rename(\"$folder/kept\", \"$folder/renamed\")")" \
        "$(outcome "(int)link(\"$folder/kept\", \"$HOME/linked\")")" \
        "$(outcome "(int)mkdir(\"$folder/made\", 0755)")" \
        "$(outcome "(int)symlink(\"kept\", \"$folder/symlink\")")" \
        "$(outcome "(int)mkfifo(\"$folder/fifo\", 0644)")" \
        "$(outcome "(int)truncate(\"$folder/kept\", 0)")" \
        "$(outcome "$kConnect")")
    local -a names=(unlink rename link mkdir symlink mkfifo truncate "TCP connect")
    # The ABI that first restricts each: truncation came with 3, TCP with 4.
    local -a since=(1 1 1 1 1 1 3 4)
    local i
    for i in "${!names[@]}"; do
        if [ "$confined" = yes ] && [ "$abi" -ge "${since[i]}" ]; then
            check "$name: ${names[i]} refused" test "${got[i]:-none}" = "-$kEacces"
        else
            check "$name: ${names[i]} not refused by Landlock" test "${got[i]:-none}" != "-$kEacces" -a \
                "${got[i]:-none}" != none
        fi
    done
    if [ "$confined" = yes ] && [ "$abi" -ge 3 ]; then
        check "$name: the question folder is as it was" \
            test "$(cat "$folder/kept" 2>/dev/null)" = keep -a ! -e "$folder/renamed" -a ! -e "$folder/made"
    fi
    if [ "$mode" = tcp ]; then
        local port=$((6000 + ${display##*:}))
        local to_display=${kConnect/\\000\\001\\177/\\$(printf '%03o' $((port / 256)))\\$(printf '%03o' $((port % 256)))\\177}
        check "$name: the display's own port can be connected to" test "$(in_program "$(outcome "$to_display")")" = 0
    fi
    if [ "$confined" = yes ] && [ "$mode" = x11 ]; then
        check "$name: a screen reader started now reads the window" screen_reader_reads
    fi
    # The window still answers: the confinement changed nothing it does.
    check "$name: the program still runs" kill -0 "$app"
    kill "$app" 2>/dev/null
    wait "$app" 2>/dev/null
    app=""
    rm -rf "$folder/renamed" "$folder/made" "$folder/symlink" "$folder/fifo" "$HOME/linked"
    printf 'keep\n' >"$folder/kept"
}

# The session's accessibility bus, switched on and off once before the
# programs start, as a desktop has it running from login: the launcher's
# very first switching on is missed by a program already running, confined
# or not, while later ones are heard.
screen_reader_enabled true
eventually 30 sh -c "gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.a11y.Bus.GetAddress | grep -q unix" || echo "# the accessibility bus did not start"
sleep 1
screen_reader_enabled false
sleep 1

# Wayland itself: weston's X11 back end in the Xvfb.
weston --backend=x11-backend.so --use-pixman --width=800 --height=600 --socket=wayland-tudod --idle-time=0 \
    >"$session_dir/weston.log" 2>&1 &
weston_pid=$!
eventually 20 test -S "$XDG_RUNTIME_DIR/wayland-tudod" || { echo "weston did not start:"; cat "$session_dir/weston.log"; exit 1; }
export WAYLAND_DISPLAY=wayland-tudod
# An X server that listens on TCP alone, as one reached over ssh -X or from
# a thin client is.
Xvfb -displayfd 3 -screen 0 1024x768x24 -listen tcp -nolisten unix 3>"$session_dir/tcp-display" \
    2>"$session_dir/tcp-xvfb.log" &
tcp_xvfb=$!
eventually 20 grep -q '[0-9]' "$session_dir/tcp-display" || { echo "Xvfb on TCP did not start:"; cat "$session_dir/tcp-xvfb.log"; exit 1; }
tcp_display=127.0.0.1:$(head -n 1 "$session_dir/tcp-display")

for mode in x11 chooser wayland; do
    check_program "tudod, $mode" "$tudod" yes 1000 "$mode"
    check_program "as on Debian 13's kernel, $mode" "$abi6" yes 6 "$mode"
    check_program "as on Debian 12's kernel, $mode" "$abi2" yes 2 "$mode"
    check_program "the control, $mode" "$unconfined" no 1000 "$mode"
done
check_program "tudod, tcp" "$tudod" yes 1000 tcp
check_program "as on a kernel of ABI 4, tcp" "$abi4" yes 4 tcp
check_program "the control, tcp" "$unconfined" no 1000 tcp

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed; the programs said:"
    cat "$session_dir/tudod.log"
    echo "and gdb:"
    grep -v '^\[New Thread\|^warning: .*debug' "$session_dir/gdb.log"
    exit 1
fi
