#!/usr/bin/env bash
# Sets up, builds the game and plays the sample disc headless. Arguments, if any, go to the game
# instead of the default run (for example --frames 0 to run until the game exits).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target kestrava
# By default: from start-up through the main menu to the sample stunt and its score screen, on a
# fresh card folder.
if [ $# -eq 0 ]; then
  rm -rf build/release/play-card
  set -- --card build/release/play-card --input data/scripts/MainMenuToScoreScreen.txt --frames 1353
fi
exec build/release/app/kestrava "$@"
