#!/usr/bin/env bash
# Runs Marlix against the simulated analyzer. Every argument goes to the program:
#   scripts/run.sh --console /AUTO
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/deps.sh" fonts-liberation >&2
"$here/scripts/build.sh" >&2
exec "${MARLIX_BUILD_DIR:-$here/build}/marlix" "$@"
