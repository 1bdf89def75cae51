#!/bin/sh
# Runs `make test` of this checkout's HEAD in a fresh root of another Debian
# release, as a newcomer there would: a minimal root holding only g++, cmake,
# git and make, a clone of the checkout, and `make test` as root with no
# display and no standard input.
#
#   scripts/test-release.sh 13      # Debian 13 (trixie)
#   scripts/test-release.sh 12      # Debian 12 (bookworm)
#
# The packages come from the mirror this machine's own apt sources name, read
# at run time. The base root is cached in $TUDOD_ROOT_CACHE (/var/cache/tudod
# by default) and made anew when it is a week old; every run starts from a
# fresh copy of it, which is removed afterwards (TUDOD_KEEP_ROOT=1 keeps it).
# The packages that `make test` installs in the root are kept beside it, so
# that a second run does not fetch them again.
set -eu

release=${1:?usage: $0 12|13}
case $release in
12) suite=bookworm ;;
13) suite=trixie ;;
*)
    echo "$0: Debian $release: only 12 and 13 are known" >&2
    exit 2
    ;;
esac

here=$(. /etc/os-release && echo "${VERSION_ID:-}")
if [ "$here" = "$release" ]; then
    echo "This machine runs Debian $release: \`make test\` has tested it; nothing more to do."
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    exec sudo "$0" "$@"
fi

checkout=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
commit=$(git -C "$checkout" rev-parse HEAD)
"$checkout/scripts/install-deps.sh" debootstrap

# The Debian mirror this machine uses: the URI of the source of its own
# release, from the deb822 .sources files or the one-line sources.list;
# the security archive likewise, if the machine uses one.
host_suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
sources_uri() { # $1: the suite whose URI to find
    {
        for f in /etc/apt/sources.list.d/*.sources; do
            [ -f "$f" ] && { cat "$f"; echo; }
        done
    } | awk -v want="$1" '
        /^[ \t]*#/ { next }
        /^[ \t]*$/ { if (deb && found && uri != "") { print uri; exit } deb = 0; found = 0; uri = ""; next }
        tolower($1) == "types:" { for (i = 2; i <= NF; i++) if ($i == "deb") deb = 1 }
        tolower($1) == "uris:" { uri = $2 }
        tolower($1) == "suites:" { for (i = 2; i <= NF; i++) if ($i == want) found = 1 }
        tolower($1) == "enabled:" && tolower($2) == "no" { deb = 0 }
        END { if (deb && found && uri != "") print uri }'
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] && cat "$f"
    done | awk -v want="$1" '
        $1 == "deb" { i = 2; if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ } if ($(i + 1) == want) { print $i; exit } }'
}
mirror=$(sources_uri "$host_suite" | head -n 1)
security=$(sources_uri "$host_suite-security" | head -n 1)
if [ -z "$mirror" ]; then
    echo "$0: no Debian mirror for $host_suite in this machine's apt sources" >&2
    exit 1
fi
mirror=${mirror%/}
security=${security%/}

write_sources() { # $1: the root
    {
        printf 'Types: deb\nURIs: %s\nSuites: %s %s-updates\nComponents: main\n' "$mirror" "$suite" "$suite"
        printf 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n'
        if [ -n "$security" ]; then
            printf '\nTypes: deb\nURIs: %s\nSuites: %s-security\nComponents: main\n' "$security" "$suite"
            printf 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n'
        fi
    } >"$1/etc/apt/sources.list.d/debian.sources"
    rm -f "$1/etc/apt/sources.list"
    cp /etc/resolv.conf "$1/etc/resolv.conf"
}

# Runs a command in the root, in a mount namespace of its own: what is
# mounted there goes when the command ends, however it ends. (Its mounts are
# kept from the machine's by making / private there, so / must be a mount
# point, as it is on any machine; to run this inside a chroot, bind the
# chroot onto itself first.)
in_root() { # $1: the root; the rest: the command
    r=$1
    shift
    unshare --mount --propagation private sh -eu -c '
        r=$1
        shift
        mount -t proc proc "$r/proc"
        mount --rbind /sys "$r/sys"
        mount --rbind /dev "$r/dev"
        # The X servers of this machine are seen through their abstract
        # sockets anyway: show their files too, so that a display number
        # taken outside is not taken inside.
        if [ -d /tmp/.X11-unix ]; then
            mkdir -p "$r/tmp/.X11-unix"
            mount --bind /tmp/.X11-unix "$r/tmp/.X11-unix"
        fi
        exec chroot "$r" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" \
            PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@" </dev/null
    ' sh "$r" "$@"
}

cache=${TUDOD_ROOT_CACHE:-/var/cache/tudod}
base=$cache/debian$release
debs=$cache/debian$release-debs
mkdir -p "$cache" "$debs"
# What a run that was killed outright left behind (its mounts went with it).
find "$cache" -maxdepth 1 \( -name 'run.*' -o -name '*.new.*' \) -mmin +1440 \
    -exec rm -rf --one-file-system {} + 2>/dev/null || true

# One run at a time makes the base; the others wait for it.
exec 9>"$cache/debian$release.lock"
flock 9
if [ ! -f "$base/.complete" ] || [ -n "$(find "$base/.complete" -mtime +6)" ]; then
    echo "Making the Debian $release base root in $base"
    new=$(mktemp -d "$cache/debian$release.new.XXXXXX")
    chmod 755 "$new"
    debootstrap --variant=minbase "$suite" "$new" "$mirror" >"$new.log" 2>&1 || {
        tail -n 30 "$new.log"
        exit 1
    }
    write_sources "$new"
    # Services that packages install are not started in the root.
    printf '#!/bin/sh\nexit 101\n' >"$new/usr/sbin/policy-rc.d"
    chmod +x "$new/usr/sbin/policy-rc.d"
    in_root "$new" sh -c 'apt-get update -q && DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -q --no-install-recommends g++ cmake git make && apt-get clean' >>"$new.log" 2>&1 || {
        tail -n 30 "$new.log"
        exit 1
    }
    touch "$new/.complete"
    rm -rf --one-file-system "$base" "$new.log"
    mv "$new" "$base"
fi

run=$(mktemp -d "$cache/run.XXXXXX")
cleanup() {
    # Nothing is mounted under the run's folder out here (the mounts were in
    # the root's own namespace), so removing it removes only the copy.
    if [ -z "${TUDOD_KEEP_ROOT:-}" ]; then
        rm -rf --one-file-system "$run"
    else
        echo "The root is kept in $run/root"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

echo "Debian $release root in $run/root, from $base; testing $commit"
# Copied under the lock, so that no run renews the base or the kept packages
# meanwhile; the packages of earlier runs, so that apt fetches only what is new.
cp -a "$base" "$run/root"
find "$debs" -maxdepth 1 -name '*.deb' -exec cp -l -t "$run/root/var/cache/apt/archives" {} +
flock -u 9
chmod 755 "$run/root"
write_sources "$run/root"

git clone -q --no-hardlinks --no-checkout "$checkout" "$run/root/root/tudod"
git -C "$run/root/root/tudod" checkout -q --detach "$commit"

status=0
in_root "$run/root" sh -c 'cd /root/tudod && make test' || status=$?

# Keep what apt fetched for the next run, and forget the packages that the
# mirror no longer has.
in_root "$run/root" apt-get -q autoclean >/dev/null 2>&1 || true
flock 9
keep=$(mktemp -d "$cache/debian$release-debs.new.XXXXXX")
find "$run/root/var/cache/apt/archives" -maxdepth 1 -name '*.deb' -exec cp -l -t "$keep" {} +
rm -rf --one-file-system "$debs"
mv -T "$keep" "$debs"
flock -u 9

if [ "$status" -eq 0 ]; then
    echo "Debian $release: make test passed"
else
    echo "Debian $release: make test failed (exit status $status)"
fi
exit "$status"
