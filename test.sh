#!/usr/bin/env bash
# Sets up (packages, build) and runs every test: the format check, the sanitizer
# build of the game logic, the fuzzers for a bounded time, a benchmark smoke run,
# the whole test suite, then each test binary once more in shuffled order.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/tools/setup.sh"
cd "$ROOT"
export LANG=C.UTF-8 ALSOFT_DRIVERS=null

echo "== format check (clang-format 14, the repository's .clang-format)"
find src tests bench fuzz tools \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z |
  xargs -0 clang-format-14 --dry-run --Werror

echo "== sanitizer build (ASan + UBSan) of the game logic"
configure_and_build build-asan -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON -DVELMORA_CLIENT=OFF -DVELMORA_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$JOBS" --timeout 300

echo "== sanitizer build of the sound layer"
[ -f build-asan-sound/build.ninja ] || cmake -S "$ROOT" -B build-asan-sound -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVELMORA_SANITIZE=ON -DVELMORA_BENCH=OFF >/dev/null
cmake --build build-asan-sound -j "$JOBS" --target sound_tests sound_nodevice_tests sound_wave_tests
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan-sound -L sound --output-on-failure -j "$JOBS" --timeout 300

if ls fuzz/*_fuzzer.cpp >/dev/null 2>&1; then
  echo "== fuzzers"
  configure_and_build build-fuzz -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DVELMORA_FUZZ=ON
  for f in fuzz/*_fuzzer.cpp; do
    name="$(basename "$f" .cpp)"
    corpus="fuzz/corpus/$name"
    mkdir -p "$corpus" build-fuzz/work/$name
    (cd build-fuzz/work/$name && "$ROOT/build-fuzz/fuzz/$name" -max_total_time="${FUZZ_SECONDS:-12}" \
      -rss_limit_mb=2048 -print_final_stats=0 "$ROOT/$corpus" 2>&1 | tail -n 3)
  done
fi

echo "== build"
configure_and_build build
if [ -x build/bench/core_benchmarks ]; then
  echo "== benchmark smoke run"
  build/bench/core_benchmarks --benchmark_min_time=0.01 >build/benchmark-smoke.log 2>&1 ||
    { cat build/benchmark-smoke.log; exit 1; }
fi

echo "== tests"
ctest --test-dir build --output-on-failure -j "$JOBS" --timeout 600

echo "== each test binary once more, all its tests in one process in shuffled order"
seed="${SHUFFLE_SEED:-$((RANDOM % 99999 + 1))}"
echo "seed $seed (SHUFFLE_SEED=$seed ./test.sh repeats the order)"
while read -r binary; do
  (cd "$(dirname "$binary")" && "$binary" --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1) ||
    { echo "failed in shuffled order: $binary --gtest_shuffle --gtest_random_seed=$seed"; exit 1; }
done <build/test-binaries.txt
