#!/usr/bin/env bash
# Builds the fuzz targets (in the ci preset, beside the tests and benchmarks that share their
# objects) and runs every libFuzzer target for a short time (KV_FUZZ_SECONDS each, 15 by
# default), with limits that turn runaway memory into a failure: -rss_limit_mb for growth,
# -malloc_limit_mb for one allocation sized from the input. AddressSanitizer's quarantine of freed
# memory is capped, so that its fill (it held 256 MB by default, which looked like a leak) does
# not hide a real one. Prints each target's final "Done N runs" line; fails on a crash.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${KV_FUZZ_SECONDS:-15}"
rss_mb="${KV_FUZZ_RSS_MB:-512}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-quarantine_size_mb=32}"

cmake --preset ci >/dev/null
cmake --build --preset ci -j "$(nproc)" --target fuzz_targets
build=build/ci

# One target per core at a time (KV_FUZZ_JOBS): CI's second core otherwise idles through the whole
# step. Each target's summary is printed in the list's order once all have run.
jobs="${KV_FUZZ_JOBS:-$(nproc)}"

# Runs one target; writes its summary line (or its failure and the end of its log) to
# build/ci/fuzz/NAME.summary and exits non-zero on a crash.
run_target() {
  local target=$1 bin name corpus log seeds=()
  bin=$(find $build/fuzz -type f -name "$target" -perm -u+x | head -n 1)
  name=${target#kv_fuzz_}
  corpus="$build/fuzz/corpus/$name"
  mkdir -p "$corpus"
  [ -d "fuzz/$name/seeds" ] && seeds=("fuzz/$name/seeds")
  log="$build/fuzz/$name.log"
  if "$bin" -max_total_time="$seconds" -rss_limit_mb="$rss_mb" -malloc_limit_mb="$rss_mb" \
       -artifact_prefix="$build/fuzz/$name-" "$corpus" "${seeds[@]}" >"$log" 2>&1; then
    echo "$name: $(grep -E '^Done [0-9]+ runs' "$log" | tail -n 1) (peak $(grep -oE 'rss: [0-9]+Mb' "$log" | tail -n 1))" \
      >"$build/fuzz/$name.summary"
  else
    { echo "$name: FAILED; the end of $log:"; tail -n 40 "$log"; } >"$build/fuzz/$name.summary"
    return 1
  fi
}
export -f run_target
export seconds rss_mb build

status=0
rm -f $build/fuzz/*.summary
grep -v '^$' $build/fuzz_targets.txt | xargs -P "$jobs" -I{} bash -c 'run_target "$1"' _ {} || status=1
while read -r target; do
  [ -n "$target" ] || continue
  cat "$build/fuzz/${target#kv_fuzz_}.summary"
done < $build/fuzz_targets.txt
exit $status
