#!/bin/bash
# Builds the Debian package from a copy of the source tree (dpkg-buildpackage
# writes its results beside the tree it builds, and its own files into
# debian/): the tree as it is, built files and the repository's metadata
# left out, copied to <work folder>/src (whose build folder a later build
# reuses) and built there with
# `dpkg-buildpackage -us -uc -b` in the build folder build/run, the run
# command's name for it, so that a compiler cache warmed by the run command's
# build (or by another package build) compiles nothing again. The packages
# land in <work folder>: halvgard_<version>_<arch>.deb and the debug symbols'
# halvgard-dbgsym_<version>_<arch>.deb.
#
#   package_build.sh <source folder> <work folder>
#
# Exit status 0 when the packages were built, 1 when the build failed (its
# log is <work folder>/build.log, its end shown), 77 when a build tool is
# missing (scripts/install-deps.sh --tests installs them).
set -u
source=$1 work=$2
missing=()
for tool in dpkg-buildpackage dh cmake ninja; do
  command -v "$tool" > /dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "skipped: the package's build tools are missing (${missing[*]}; scripts/install-deps.sh --tests installs them)"
  exit 77
fi
# The copy's build folder stays from one build to the next (Ninja then
# builds only what changed); everything else is copied anew.
mkdir -p "$work/src" || exit 1
find "$work/src" -mindepth 1 -maxdepth 1 ! -name build -exec rm -rf {} + || exit 1
rm -f "$work"/halvgard*.deb "$work"/halvgard_*.buildinfo "$work"/halvgard_*.changes
tar -C "$source" --exclude=./build --exclude=./out --exclude=./.cache --exclude=./.git \
  --exclude=./obj-\* --exclude=./debian/halvgard --exclude=./debian/tmp --exclude=./debian/.debhelper \
  -cf - . | tar -C "$work/src" -xf - || { echo "cannot copy $source into $work/src" >&2; exit 1; }
log=$work/build.log
if ! (cd "$work/src" && HALVGARD_BUILD_DIR=build/run dpkg-buildpackage -us -uc -b) > "$log" 2>&1 < /dev/null; then
  tail -n 40 "$log" >&2
  echo "the package build failed; its whole output is in $log" >&2
  exit 1
fi
ls "$work"/halvgard_*.deb > /dev/null 2>&1 || { echo "no package in $work" >&2; exit 1; }
exit 0
