#!/usr/bin/env bash
# Sets up, builds everything under the sanitizers, runs every test, plays the sample disc
# headless for a few hundred ticks, runs each fuzz target briefly and builds the benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
scripts/setup.sh

cmake --preset ci
cmake --build --preset ci -j "$jobs"
ctest --preset ci -j "$jobs"

echo "== the game on the sample disc, 300 ticks"
build/ci/app/kestrava --frames 300

echo "== fuzz targets, ${KV_FUZZ_SECONDS:-15} s each"
scripts/fuzz.sh

echo "== benchmarks build"
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
