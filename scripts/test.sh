#!/usr/bin/env bash
# Sets up, builds everything under the sanitizers, runs every test, plays the sample disc
# headless for a few hundred ticks, runs each fuzz target briefly, then builds the benchmarks and
# runs every benchmark binary once with a tiny minimum time, so that none can rot.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
scripts/setup.sh

cmake --preset ci
cmake --build --preset ci -j "$jobs"
ctest --preset ci -j "$jobs"

echo "== the game on the sample disc, 300 ticks"
build/ci/app/kestrava --frames 300

# Some forty-five targets: six seconds each keeps CI's two cores well inside their time (longer runs are
# for scripts/fuzz.sh by hand).
export KV_FUZZ_SECONDS="${KV_FUZZ_SECONDS:-6}"
echo "== fuzz targets, ${KV_FUZZ_SECONDS} s each"
scripts/fuzz.sh

echo "== benchmarks build"
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" --target benchmarks

echo "== benchmarks, each binary once"
# The driven run plays the whole game twice per configuration: one configuration keeps it working.
declare -A only=([kv_bench_driven]="--benchmark_filter=gs_threads:0")
failed=0
while IFS= read -r bench; do
    # A crash fails the step, and so does a benchmark that skipped itself with an error.
    if ! out=$("$bench" --benchmark_min_time=0.001 ${only[$(basename "$bench")]:-} 2>&1) ||
        grep -q "ERROR OCCURRED" <<<"$out"; then
        echo "$out"
        echo "$bench FAILED"
        failed=1
    else
        echo "$bench: ran"
    fi
done < <(find build/release/bench -type f -name 'kv_bench_*' -perm -u+x | sort)
exit "$failed"
