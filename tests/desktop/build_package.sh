#!/bin/bash
# dpkg-buildpackage makes the Debian package as debian/ says, the way
# Debian's own build would, into PACKAGE_DIR, for check_package.sh.
#
# build_package.sh PACKAGE_DIR
set -u
if [ "$#" -ne 1 ]; then
    echo "usage: $(basename "$0") PACKAGE_DIR" >&2
    exit 2
fi
out=$1
rm -rf "$out"
mkdir -p "$out/tudod"

# dpkg-buildpackage builds in the source tree and leaves the package beside
# it: so in a copy of the tree, of what git has or would have (the build
# folders left out). The suite runs anyway, so the package's build skips it,
# and makes no debugging symbols package, which is no part of the check.
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    # A file deleted but not yet removed from git is no part of the tree.
    git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
        tar -C "$source_dir" --null -T - --ignore-failed-read -cf - 2>/dev/null | tar -C "$out/tudod" -xf -
else
    tar -C "$source_dir" --exclude='./build*' --exclude='./obj-*' -cf - . | tar -C "$out/tudod" -xf -
fi
if ! (cd "$out/tudod" && DEB_BUILD_OPTIONS="nocheck noddebs parallel=${JOBS:-$(nproc)}" DEB_BUILD_PROFILES=nocheck \
    dpkg-buildpackage -us -uc -b) >"$out/build.log" 2>&1; then
    tail -n 60 "$out/build.log"
    echo "not ok - dpkg-buildpackage makes the package"
    exit 1
fi
rm -rf "$out/tudod"
echo "ok - dpkg-buildpackage makes the package"
