#!/usr/bin/env bash
# Sets up, builds everything once under the sanitizers (the tests, the fuzz targets and the
# benchmarks share the game's objects in the ci preset), runs every test, plays the sample disc
# headless for a few hundred ticks, runs each fuzz target briefly from its corpus, and runs every
# benchmark binary once with a tiny minimum time, so that none can rot. Prints the time each stage
# took at the end, whether or not it passed, so that a slow stage shows in every log.
set -euo pipefail
cd "$(dirname "$0")/.."
# KV_JOBS limits the build, the tests and the benchmarks to that many jobs (default: every core).
jobs="${KV_JOBS:-$(nproc)}"

stages=()
stage_start=$(date +%s)
# Closes the stage that ran since the last call under the name given.
stage_done() {
    local now
    now=$(date +%s)
    stages+=("$(printf '%-22s %5d s' "$1" $((now - stage_start)))")
    stage_start=$now
}
print_stages() {
    local status=$?
    stage_done "${current_stage:-end}"
    echo "== time of each stage"
    printf '%s\n' "${stages[@]}"
    exit "$status"
}
trap print_stages EXIT
current_stage=set-up

scripts/setup.sh
cmake --preset ci
stage_done set-up
current_stage=build

cmake --build --preset ci -j "$jobs"
stage_done build
current_stage=tests

ctest --preset ci -j "$jobs"
stage_done tests
current_stage=play

echo "== the game on the sample disc, 300 ticks"
build/ci/app/kestrava --frames 300
stage_done play
current_stage=fuzz

# Some fifty targets: six seconds each keeps CI's two cores well inside their time (longer runs are
# for scripts/fuzz.sh by hand).
export KV_FUZZ_SECONDS="${KV_FUZZ_SECONDS:-6}"
echo "== fuzz targets, ${KV_FUZZ_SECONDS} s each"
scripts/fuzz.sh
stage_done fuzz
current_stage=benchmarks

echo "== benchmarks, each binary once"
# One binary per core at a time: their figures mean nothing in this build, only that each runs.
# The driven run plays the whole game twice per configuration: one configuration keeps it working.
run_bench() {
    local bench=$1 name out extra=()
    name=$(basename "$bench")
    [ "$name" = kv_bench_driven ] && extra=(--benchmark_filter=gs_threads:0)
    # A crash fails the step, and so does a benchmark that skipped itself with an error.
    if ! out=$("$bench" --benchmark_min_time=0.001 "${extra[@]}" 2>&1) || grep -q "ERROR OCCURRED" <<<"$out"; then
        printf '%s\n%s FAILED\n' "$out" "$bench" >"$bench.summary"
        return 1
    fi
    echo "$bench: ran" >"$bench.summary"
}
export -f run_bench
benches=$(find build/ci/bench -type f -name 'kv_bench_*' -perm -u+x | sort)
failed=0
xargs -P "$jobs" -I{} bash -c 'run_bench "$1"' _ {} <<<"$benches" || failed=1
while IFS= read -r bench; do cat "$bench.summary"; done <<<"$benches"
exit "$failed"
