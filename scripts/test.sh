#!/usr/bin/env bash
# Builds Marlix and runs every test suite; needs no display.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
# xdg-utils opens View Results and Help; the package test needs dpkg-dev,
# lintian, desktop-file-utils and man-db.
"$here/scripts/deps.sh" xvfb xauth fonts-liberation xdg-utils python3-pyvisa python3-pyvisa-py \
    postgresql libqt6sql6-psql libqt6sql6-sqlite qt6-charts-dev qt6-svg-dev \
    dpkg-dev lintian desktop-file-utils man-db
"$here/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "${MARLIX_BUILD_DIR:-$here/build}" --output-on-failure -j "$(nproc)"
