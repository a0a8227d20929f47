#!/usr/bin/env bash
# The readers' fuzz targets, built by clang with the address and undefined-behaviour sanitizers into
# build-fuzz/.
#   scripts/fuzz.sh                 runs every target once over its corpus (no new inputs): the check CI makes
#   scripts/fuzz.sh SECONDS [NAME]  fuzzes each target (or one) for SECONDS, then merges what it found
#                                   into tests/exchange/fuzz/corpus/<target>
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build-fuzz"
seconds=${1:-0}
# An input under 64 KiB that takes a second is a hang; a machine busy with other work may ask for
# more (FUZZ_TIMEOUT), and then each input that times out is to be timed again alone.
timeout=${FUZZ_TIMEOUT:-1}
only=${2:-}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJNH_FUZZ=ON >/dev/null
cmake --build "$build" --target fuzz_targets -j "$(nproc)"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
for corpus in "$root"/tests/exchange/fuzz/corpus/*/; do
  target=$(basename "$corpus")
  [[ -n "$only" && "$only" != "$target" ]] && continue
  binary="$build/bin/$target"
  if [[ "$seconds" == 0 ]]; then
    "$binary" -timeout="$timeout" -rss_limit_mb=2048 -runs=0 "$corpus" 2>"$build/$target.log" ||
      { tail -n 40 "$build/$target.log"; echo "fuzz: $target failed over its corpus" >&2; exit 1; }
    echo "fuzz: $target: $(find "$corpus" -type f | wc -l) inputs read without a finding"
  else
    found="$build/found-$target"
    mkdir -p "$found"
    "$binary" -timeout="$timeout" -rss_limit_mb=2048 -max_len=65536 -max_total_time="$seconds" \
      -artifact_prefix="$build/$target-" -print_final_stats=1 "$found" "$corpus" 2>"$build/$target.log" ||
      { tail -n 40 "$build/$target.log"; echo "fuzz: $target found a fault" >&2; exit 1; }
    grep -E "^stat::number_of_executed_units|^#[0-9]+.*DONE" "$build/$target.log" | tail -n 2
    "$binary" -merge=1 "$corpus" "$found" 2>>"$build/$target.log"
    rm -rf "$found"
  fi
done
