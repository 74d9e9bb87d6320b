#!/usr/bin/env bash
# Sets up, builds the game and plays the sample disc headless. Extra arguments go to the game
# (for example --frames 0 to run until the game exits).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target kestrava
if [ $# -eq 0 ]; then set -- --frames 500; fi
exec build/release/app/kestrava "$@"
