#!/bin/sh
# Runs `make test` of this checkout's HEAD in a fresh root of another Debian
# release, as a newcomer there would: a minimal root holding only g++, cmake,
# git and make, a clone of the checkout in root's home, and `make test` as root with no
# display and no standard input.
#
#   scripts/test-release.sh 13      # Debian 13 (trixie)
#   scripts/test-release.sh 12      # Debian 12 (bookworm)
#   scripts/test-release.sh --autopkgtest 12|13
#
# --autopkgtest runs `make autopkgtest` there in place of `make test`: the
# package built there, installed and tested by autopkgtest, on either
# release, this machine's own too, which it leaves unchanged.
#
# mmdebstrap makes the roots. The packages come from the mirror this
# machine's own apt sources name, read at run time. The base root is a
# tarball in $TUDOD_ROOT_CACHE (/var/cache/tudod by default), made anew when
# it is a week old; every run unpacks it into a fresh root, which is removed
# afterwards (TUDOD_KEEP_ROOT=1 keeps it). The packages that `make test`
# installs in the root are kept beside it, so that a second run does not
# fetch them again. JOBS, where it is set, is the number of build jobs
# there too.
set -eu

target=test
if [ "${1:-}" = --autopkgtest ]; then
    target=autopkgtest
    shift
fi
release=${1:?usage: $0 [--autopkgtest] 12|13}
case $release in
12) suite=bookworm ;;
13) suite=trixie ;;
*)
    echo "$0: Debian $release: only 12 and 13 are known" >&2
    exit 2
    ;;
esac

here=$(. /etc/os-release && echo "${VERSION_ID:-}")
if [ "$here" = "$release" ] && [ "$target" = test ]; then
    echo "This machine runs Debian $release: \`make test\` has tested it; nothing more to do."
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    [ "$target" = test ] || set -- "--$target" "$@"
    exec sudo "$0" "$@"
fi

checkout=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
commit=$(git -C "$checkout" rev-parse HEAD)
"$checkout/scripts/install-deps.sh" mmdebstrap

# The Debian mirror this machine uses, and its security archive if it uses
# one, as apt itself reads them from its sources.
host_suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
repository() { # $1: the suite
    apt-get indextargets --format '$(REPO_URI)' 'Identifier: Packages' "Release: $1" | head -n 1
}
mirror=$(repository "$host_suite")
security=$(repository "$host_suite-security")
if [ -z "$mirror" ]; then
    echo "$0: no Debian mirror for $host_suite in this machine's apt sources" >&2
    exit 1
fi
set -- "deb ${mirror%/} $suite main" "deb ${mirror%/} $suite-updates main"
[ -z "$security" ] || set -- "$@" "deb ${security%/} $suite-security main"

cache=${TUDOD_ROOT_CACHE:-/var/cache/tudod}
base=$cache/debian$release.tar
debs=$cache/debian$release-debs
mkdir -p "$cache" "$debs"
# What a run that was killed outright left behind.
find "$cache" -maxdepth 1 \( -name 'run.*' -o -name '*.new.*' \) -mmin +1440 \
    -exec rm -rf --one-file-system {} + 2>/dev/null || true

# One run at a time makes the base; the others wait for it. mmdebstrap
# copies in this machine's resolv.conf and hostname: neither is kept.
exec 9>"$cache/debian$release.lock"
flock 9
if [ ! -f "$base" ] || [ -n "$(find "$base" -mtime +6)" ]; then
    echo "Making the Debian $release base root in $base"
    new=$cache/debian$release.new.$$.tar
    mmdebstrap --quiet --variant=minbase --include=g++,cmake,git,make \
        --customize-hook='rm -f "$1/etc/resolv.conf" "$1/etc/hostname"' "$suite" "$new" "$@"
    mv "$new" "$base"
fi

run=$(mktemp -d "$cache/run.XXXXXX")
cleanup() {
    if [ -z "${TUDOD_KEEP_ROOT:-}" ]; then
        rm -rf --one-file-system "$run"
    else
        echo "The root is kept in $run/root"
    fi
}
trap cleanup EXIT

# keep_results RESULTS CHECKOUT: RESULTS copied to CHECKOUT's
# build/autopkgtest/results, in place of an earlier run's, and owned as
# CHECKOUT is; where the run made none, none is left there.
keep_results() {
    owner=$(stat -c %u:%g "$2")
    for folder in "$2/build" "$2/build/autopkgtest"; do
        [ -d "$folder" ] || install -d -o "${owner%:*}" -g "${owner#*:}" "$folder"
    done
    rm -rf --one-file-system "$2/build/autopkgtest/results"
    [ -d "$1" ] || return 0
    cp -R "$1" "$2/build/autopkgtest/results"
    chown -R "$owner" "$2/build/autopkgtest/results"
    echo "autopkgtest's results are kept in $2/build/autopkgtest/results"
}
trap 'exit 130' INT TERM HUP

# Taken under the lock, so that no run renews the base or the kept
# packages meanwhile.
cp "$base" "$run/base.tar"
mkdir "$run/debs" "$run/debs.out"
find "$debs" -maxdepth 1 -name '*.deb' -exec cp -l -t "$run/debs" {} +
flock -u 9

# The root: the base, apt's sources anew, the packages of earlier runs, and
# the clone in root's home, mode 700, where a newcomer's lands, which the
# tests' unprivileged learner may not enter; then `make test` in it, whose
# status is kept so that the hooks after it still run; then the packages it
# fetched, but those the mirror no longer has. mmdebstrap mounts /proc, /sys
# and /dev in the root for the hooks, keeps services from starting and
# removes its mounts at the end. Its /dev has no FUSE device, which the
# slow-share check mounts with: the machine's is made there where it has one.
echo "Debian $release root in $run/root, from $base; make $target of $commit"
mmdebstrap --quiet --variant=custom --skip=update \
    --setup-hook='mmtarfilter "--path-exclude=/dev/*" <"'"$run"'/base.tar" | tar -C "$1" -x' \
    --setup-hook="sync-in $run/debs /var/cache/apt/archives/" \
    --customize-hook='rm -f "$1/etc/hostname"' \
    --customize-hook='[ ! -c /dev/fuse ] || [ -e "$1/dev/fuse" ] || mknod -m 666 "$1/dev/fuse" c 10 229' \
    --customize-hook='chmod 700 "$1/root" &&
        git clone -q --no-hardlinks --no-checkout "'"$checkout"'" "$1/root/tudod" &&
        git -C "$1/root/tudod" checkout -q --detach '"$commit" \
    --customize-hook='status=0
        chroot "$1" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" TUDOD_THROWAWAY_ROOT=1 \
            '"${JOBS:+JOBS=$JOBS}"' PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
            sh -c "cd /root/tudod && make '"$target"'" </dev/null || status=$?
        echo "$status" >"'"$run"'/status"' \
    --customize-hook='chroot "$1" apt-get -q autoclean >/dev/null 2>&1 || true' \
    --customize-hook="sync-out /var/cache/apt/archives $run/debs.out" \
    --skip=cleanup "$suite" "$run/root" "$@"
status=$(cat "$run/status")

# autopkgtest's results, out of the root before it goes: where
# scripts/autopkgtest.sh says they are kept, owned as the checkout is, as
# this runs as root.
if [ "$target" = autopkgtest ]; then
    keep_results "$run/root/root/tudod/build/autopkgtest/results" "$checkout" ||
        echo "$0: autopkgtest's results could not be kept" >&2
fi

flock 9
rm -rf --one-file-system "$debs"
mkdir "$debs"
find "$run/debs.out" -maxdepth 1 -name '*.deb' -exec mv -t "$debs" {} +
flock -u 9

if [ "$status" -eq 0 ]; then
    echo "Debian $release: make $target passed"
else
    echo "Debian $release: make $target failed (exit status $status)"
fi
exit "$status"
