#!/bin/sh
# Runs PROGRAM of the folder LAYOUT from a copy of LAYOUT that every user
# may read, in /tmp, whatever TMPDIR names: a test that runs as root and
# becomes the unprivileged learner there finds what it needs, even where
# the build lies in a folder only root may enter (root's home, mode 700).
# The copy keeps the layout, since the program finds its catalogues and
# examples relative to itself; it goes with the run.
#
# learners_copy.sh LAYOUT PROGRAM [ARGUMENT...]
set -eu
if [ "$#" -lt 2 ]; then
    echo "usage: $(basename "$0") LAYOUT PROGRAM [ARGUMENT...]" >&2
    exit 2
fi
layout=$1
program=$2
shift 2
copy=$(mktemp -d /tmp/tudod-learner.XXXXXX)
trap 'rm -rf "$copy"' EXIT
trap 'exit 130' INT TERM HUP
cp -R "$layout/." "$copy"
chmod -R u+rwX,go+rX,go-w "$copy"
status=0
"$copy/$program" "$@" || status=$?
exit "$status"
