#!/usr/bin/env bash
# Extra CI step: builds the resource-container fuzz targets with clang
# (libFuzzer, address and undefined-behaviour sanitizers) in a build
# directory of their own and runs each for a bounded time. A crash, a
# sanitizer report or a failed check inside a target fails the step.
set -euo pipefail
cd "$(dirname "$0")/.."

FUZZ_SECONDS="${FUZZ_SECONDS:-30}"
BUILD_DIR="build/fuzz"
CXX_COMPILER="${FUZZ_CXX:-clang++}"

generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi

cmake -S fuzz -B "$BUILD_DIR" "${generator[@]}" \
  -DCMAKE_CXX_COMPILER="$CXX_COMPILER" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" -j "$(nproc 2>/dev/null || echo 2)"

# A small quarantine keeps the per-input allocations of the targets cheap.
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:quarantine_size_mb=16}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# Every fuzz_* program the project built; a target may bring a dictionary
# fuzz/<target>.dict, else the containers' one is used.
for exe in "$BUILD_DIR"/fuzz_*; do
  [ -f "$exe" ] && [ -x "$exe" ] || continue
  target="$(basename "$exe")"
  corpus="$BUILD_DIR/corpus/$target"
  mkdir -p "$corpus"
  dict="fuzz/$target.dict"
  [ -f "$dict" ] || dict="fuzz/containers.dict"
  echo "== $target for ${FUZZ_SECONDS}s"
  "$exe" "$corpus" \
    -max_total_time="$FUZZ_SECONDS" -timeout=30 -rss_limit_mb=2048 \
    -artifact_prefix="$BUILD_DIR/$target-" -dict="$dict" \
    -print_final_stats=1
done
echo "fuzzing done"
