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

echo "== fuzz targets"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
if [ -s build/fuzz/fuzz_targets.txt ]; then
  while read -r target; do
    [ -n "$target" ] || continue
    bin=$(find build/fuzz/fuzz -type f -name "$target" -perm -u+x | head -n 1)
    corpus="build/fuzz/corpus/$target"
    mkdir -p "$corpus"
    seeds=$(dirname "$(find fuzz -name "$target*.cpp" | head -n 1)")/seeds
    [ -d "$seeds" ] || seeds=""
    echo "-- $target"
    "$bin" -max_total_time="${KV_FUZZ_SECONDS:-20}" -rss_limit_mb=2048 "$corpus" $seeds 2>&1 | tail -n 2
  done < build/fuzz/fuzz_targets.txt
fi

echo "== benchmarks build"
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
