#!/bin/sh
# Runs debian/tests, the package's autopkgtests, against the package built
# from this tree, as Debian's CI runs them. autopkgtest installs the package
# and the tests' Depends where it tests them (its null testbed), which would
# change the machine: so they run in a root that goes afterwards, this one
# where it is such a root (TUDOD_THROWAWAY_ROOT=1, which
# scripts/test-release.sh sets), or else a fresh root of this machine's
# release that scripts/test-release.sh makes. Its results are kept in
# build/autopkgtest/results: scripts/test-release.sh copies them there out
# of the fresh root. In the other release's root, where `make test` runs
# this, they go with that root (TUDOD_KEEP_ROOT=1 keeps it).
#
# Where neither can be had (not root, and no sudo without a password), it
# skips with one line.
set -eu

checkout=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${TUDOD_THROWAWAY_ROOT:-}" ]; then
    if [ "$(id -u)" -ne 0 ] && ! sudo -n true 2>/dev/null; then
        echo "autopkgtest: skipped: a root of its own needs root, or sudo without a password"
        exit 0
    fi
    release=$(. /etc/os-release && echo "${VERSION_ID:-}")
    exec "$checkout/scripts/test-release.sh" --autopkgtest "$release"
fi

out=$checkout/build/autopkgtest
"$checkout/scripts/install-deps.sh" build
"$checkout/scripts/install-deps.sh" autopkgtest
rm -rf "$out"
mkdir -p "$out/source"
bash "$checkout/tests/desktop/build_package.sh" "$out/package"
# The tests need the source's debian/ alone.
cp -R "$checkout/debian" "$out/source/"
status=0
autopkgtest --output-dir "$out/results" "$out/source" "$out"/package/tudod_*.deb -- null || status=$?
# 2: some test was skipped (no examples or manual pages where dpkg's
# path-exclude leaves them out), and none failed.
if [ "$status" -eq 0 ] || [ "$status" -eq 2 ]; then
    echo "autopkgtest: passed"
    exit 0
fi
echo "autopkgtest: failed (exit status $status)"
exit 1
