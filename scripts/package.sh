#!/usr/bin/env bash
# Builds the Debian package build/marlix_<version>_amd64.deb (or in
# $MARLIX_BUILD_DIR) from the two programs and the files they ship with.
# Prints the package's path as its last line.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${MARLIX_BUILD_DIR:-$here/build}"
# dpkg-shlibdeps (dpkg-dev) finds the packages of the linked libraries.
"$here/scripts/deps.sh" dpkg-dev fonts-liberation xdg-utils libqt6sql6-sqlite qt6-charts-dev qt6-svg-dev >&2
"$here/scripts/build.sh" marlix marlix-analyzer >&2
(cd "$build" && cpack --config CPackConfig.cmake -B "$build" >&2)
version="$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")"
package="$build/marlix_${version}_$(dpkg --print-architecture).deb"
[ -f "$package" ] || { echo "cpack made no $package" >&2; exit 1; }
echo "$package"
