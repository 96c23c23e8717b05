#!/usr/bin/env bash
# Runs Marlix against the simulated analyzer. Every argument goes to the program:
#   scripts/run.sh --console /AUTO
# Builds the program only; scripts/test.sh builds the test suites.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/deps.sh" fonts-liberation xdg-utils libqt6sql6-sqlite libqt6sql6-psql qt6-charts-dev qt6-svg-dev >&2
"$here/scripts/build.sh" marlix >&2
exec "${MARLIX_BUILD_DIR:-$here/build}/marlix" "$@"
