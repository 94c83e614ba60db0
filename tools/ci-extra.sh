#!/usr/bin/env bash
# Extra CI steps:
#  - builds the resource-container fuzz targets with clang (libFuzzer,
#    address and undefined-behaviour sanitizers) in a build directory of
#    their own and runs each for a bounded time. A crash, a sanitizer report
#    or a failed check inside a target fails the step.
#  - runs the per-channel halftone path (one worker thread per ink, kept for
#    the page) under the thread sanitizer: the tsan preset builds only the
#    two test programs that drive it, and only those cases run. A data race
#    fails the step.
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

# Thread sanitizer over the per-channel path: the band pipeline's workers
# against recording engines with 1, 2, 4 and 12 channels, living for the
# page across bands (output), jobs of hybrid error diffusion with two-bit
# and one-bit dots and a page aborted while its workers live, through the
# library's own engines (src). About three
# minutes on two cores, most of it building.
TSAN_BUILD_DIR="build/tsan"
cmake --preset tsan
cmake --build --preset tsan -j "$(nproc 2>/dev/null || echo 2)" --target test_output test_src
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"
# Runs the cases of a test program a filter selects; a filter that selects
# none (a renamed case) fails rather than passing with nothing checked.
run_filtered() {
  local exe="$1" filter="$2"
  if ! "$exe" --gtest_list_tests --gtest_filter="$filter" | grep -q '^  '; then
    echo "no test of $(basename "$exe") matches $filter" >&2
    return 1
  fi
  "$exe" --gtest_brief=1 --gtest_filter="$filter"
}
echo "== thread sanitizer: per-channel halftone path"
run_filtered "$TSAN_BUILD_DIR/tests/test_output" 'Hybrid.*:HalftoneInit.Hybrid*'
run_filtered "$TSAN_BUILD_DIR/tests/test_src" 'Classes/HalftoneVariantPrint.PageWithAWhiteTopPrints/HybridED*:RealPlanesTest.PageAbortedWithLiveWorkersLeavesNoThreadOrBlock'
echo "thread sanitizer done"
