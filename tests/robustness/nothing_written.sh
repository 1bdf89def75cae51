#!/bin/sh
# Runs whole sessions of the program under strace, with a fresh home
# folder: one in a folder of question files, and two as the menu starts it,
# with Qt's folder chooser (Cancel; a folder without questions, then the
# question folder, followed). Fails if the program opened any file for writing or
# created, changed, renamed or deleted anything, or if the folders or the
# home folder are not exactly as they were. Permission bits prove nothing
# here: CI runs as root.
# Usage: nothing_written.sh SESSION_PROGRAM QUESTION_FOLDER
set -eu

session=$1
questions=$2

if ! command -v strace >/dev/null 2>&1; then
    echo "strace is missing; scripts/install-deps.sh installs it" >&2
    exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tudod-nothing-written.XXXXXX")
trap 'rm -rf "$work"' EXIT
folder=$work/folder
mkdir "$folder"
cp "$questions"/*.txt "$folder"/
printf 'bin\000\201\203\377\r\n\000\032\r\n' >"$folder/binary.txt"
printf 'task\r\n\r\n\r\n' >"$folder/with space.txt"
# A folder the chooser offers that holds no question.
empty=$work/empty
mkdir "$empty"
printf 'notes\n' >"$empty/notes.md"
# Where Qt and the desktop keep settings, unless told otherwise.
home=$work/home
mkdir "$home"
HOME=$home
export HOME
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME

# Names, types, inodes, modes, links, sizes, change and modification times
# (not access times: reading sets those), and every file's bytes.
snapshot() {
    for tree in "$folder" "$empty" "$home"; do
        (cd "$tree" && find . -printf '%p %y %i %m %n %s %T@ %C@\n' | LC_ALL=C sort &&
            find . -type f -exec sha256sum {} + | LC_ALL=C sort)
    done
}
snapshot >"$work/before"

# Every call that writes to the file system, and the opens, whose flags say
# whether they write.
calls=open,openat,openat2,creat,truncate,ftruncate,rename,renameat,renameat2,unlink,unlinkat,rmdir
calls=$calls,mkdir,mkdirat,link,linkat,symlink,symlinkat,mknod,mknodat,chmod,fchmod,fchmodat,chown,fchown
calls=$calls,lchown,fchownat,utime,utimes,utimensat,futimesat,setxattr,lsetxattr,fsetxattr,removexattr
calls=$calls,lremovexattr,fremovexattr,fallocate,mount,umount2
# LeakSanitizer cannot work under a tracer; the other tests look for leaks.
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
export ASAN_OPTIONS
failed=0
# traced_session WHAT READS [SESSION_ARGUMENT...]: runs the session under
# strace; READS says whether it drills the question folder, whose reads the
# trace must then show.
traced_session() {
    what=$1
    reads=$2
    shift 2
    echo "# $what"
    status=0
    (cd "$folder" && strace -f -qq -o "$work/trace" -e signal=none -e trace="$calls" "$session" "$@") >"$work/out" 2>&1 ||
        status=$?
    # The offscreen platform says this for every dialog.
    grep -v "does not support propagateSizeHints" "$work/out" || true
    if [ "$status" -ne 0 ] || ! grep -q '^session complete$' "$work/out"; then
        echo "$what: the session did not run to its end (status $status)" >&2
        failed=1
        return
    fi
    # The trace must show the program reading the questions, or it proves nothing.
    if [ "$reads" = reads ] && ! grep -q '"binary.txt", O_RDONLY' "$work/trace"; then
        echo "$what: the trace shows no read of the question files" >&2
        failed=1
    fi
    # Joins the halves of calls that other threads interrupted, then picks out
    # opens for writing (whether they worked or not), any other call that
    # worked, and any attempt on a name in the folder (relative names are, as it
    # is the current folder).
    awk -v folder="$folder" '
        / <unfinished \.\.\.>$/ { line = $0; sub(/ <unfinished \.\.\.>$/, "", line); pending[$1] = line; next }
        /^[0-9]+ +<\.\.\. [a-z0-9_]+ resumed>/ {
            line = $0; sub(/^[0-9]+ +<\.\.\. [a-z0-9_]+ resumed>/, "", line); $0 = pending[$1] line; delete pending[$1]
        }
        {
            call = $2; sub(/\(.*/, "", call)
            result = $0; sub(/.*\) += /, "", result)
            opening = call ~ /^(open|openat|openat2|creat)$/
            path = ""
            if (match($0, /"[^"]*"/)) path = substr($0, RSTART + 1, RLENGTH - 2)
            inFolder = path != "" && (substr(path, 1, 1) != "/" || index(path, folder) == 1)
            if (opening && ($0 ~ /O_(WRONLY|RDWR|CREAT|TRUNC|APPEND|TMPFILE)/ || call == "creat"))
                print "opened for writing: " $0
            else if (!opening && (result !~ /^-1 / || inFolder))
                print "changed the file system: " $0
        }' "$work/trace" >"$work/offences"
    if [ -s "$work/offences" ]; then
        sed "s|^|$what: |" "$work/offences" >&2
        failed=1
    fi
    snapshot >"$work/after"
    if ! cmp -s "$work/before" "$work/after"; then
        echo "$what: the folders changed:" >&2
        diff "$work/before" "$work/after" >&2 || true
        failed=1
    fi
    echo "$what: $(grep -c . "$work/trace") calls traced"
}

traced_session "a session in the question folder" reads
traced_session "the menu's chooser, cancelled" none --choose
traced_session "the menu's chooser, a folder without questions, then the question folder" reads \
    --choose "$empty" "$folder"
[ "$failed" -eq 0 ] && echo "nothing written"
exit "$failed"
