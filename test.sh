#!/usr/bin/env bash
# Sets up (packages, builds) and runs every test:
#  - the format check;
#  - the sanitizer build (clang; ASan + UBSan) of the game logic, the sound layer and
#    the fuzzers: each test binary of the game logic and the sound layer runs whole,
#    all its tests in one process in shuffled order, under the sanitizers; each
#    fuzzer runs for a bounded time;
#  - the build of everything: a benchmark smoke run, the check that the
#    committed generated files are what their generators make (tools/generated.sh),
#    then the whole test suite through ctest, one test per process, the client's
#    tests side by side on Xvfb displays of their own; the other test binaries (the
#    client's) run whole in shuffled order.
# Stages marked "beside" run at the same time as the ones after them. The time of
# each stage is printed at the end, also after a failure.
set -euo pipefail

stage=""
stage_start=""
stage_lines=()
run_start="${EPOCHREALTIME/,/.}"
seconds_since() { awk -v a="$1" -v b="${EPOCHREALTIME/,/.}" 'BEGIN { printf "%.1f", b - a }'; }
finish_stage() {
  [ -n "$stage" ] || return 0
  stage_lines+=("$(printf '%8s s  %s' "$(seconds_since "$stage_start")" "$stage")")
  stage=""
}
begin_stage() {
  finish_stage
  stage="$1"
  stage_start="${EPOCHREALTIME/,/.}"
  echo "== $1"
}
report_stages() {
  local rc=$?
  finish_stage
  await_beside || rc=1
  echo "== time per stage (JOBS=${JOBS:-?})$([ $rc -eq 0 ] || echo ", stopped by a failure")"
  printf '%s\n' "${stage_lines[@]}"
  printf '%8s s  total\n' "$(seconds_since "$run_start")"
  exit $rc
}
trap report_stages EXIT

# Stages beside the others: begin_beside <name> <command...> runs the command in the
# background with its output in a log of its own; await_beside waits for them all,
# prints their output and their times, and is false when one failed.
beside_pids=()
beside_names=()
begin_beside() {
  local name="$1" log
  shift
  log="$ROOT/build/stages/${#beside_pids[@]}.log"
  mkdir -p "$ROOT/build/stages"
  echo "== $name: beside the next stages"
  (
    started="${EPOCHREALTIME/,/.}"
    rc=0
    "$@" >"$log" 2>&1 || rc=$?
    echo "$rc $(seconds_since "$started")" >"$log.result"
    exit $rc
  ) &
  beside_pids+=($!)
  beside_names+=("$name")
}
await_beside() {
  local i rc=0 log result
  for i in "${!beside_pids[@]}"; do
    wait "${beside_pids[$i]}" || true
    log="$ROOT/build/stages/$i.log"
    result="$(cat "$log.result" 2>/dev/null || echo "1 ?")"
    echo "== ${beside_names[$i]} (beside)"
    cat "$log"
    stage_lines+=("$(printf '%8s s  %s (beside)' "${result#* }" "${beside_names[$i]}")")
    if [ "${result%% *}" != "0" ]; then
      echo "failed: ${beside_names[$i]}"
      rc=1
    fi
  done
  beside_pids=()
  beside_names=()
  return $rc
}

begin_stage "packages"
source "$(dirname "${BASH_SOURCE[0]}")/tools/setup.sh" tests
cd "$ROOT"
export LANG=C.UTF-8 ALSOFT_DRIVERS=null
seed="${SHUFFLE_SEED:-$((RANDOM % 99999 + 1))}"
logs="$ROOT/build/whole-runs"

# Runs each given program, JOBS at a time, with its output in a log of its own
# (printed when it fails); false when one failed. Usage: run_parallel <name> <command...> -- <program...>
run_parallel() {
  local name="$1"; shift
  local command=()
  while [ "$1" != "--" ]; do command+=("$1"); shift; done
  shift
  rm -rf "$logs/$name"
  mkdir -p "$logs/$name"
  local program log
  for program in "$@"; do
    while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do wait -n || true; done
    log="$logs/$name/$(basename "$program")"
    (
      rc=0
      cd "$(dirname "$program")" && "${command[@]}" "$program" >"$log" 2>&1 || rc=$?
      echo "$rc" >"$log.rc"
    ) &
  done
  wait
  local failed=0
  for program in "$@"; do
    log="$logs/$name/$(basename "$program")"
    if [ "$(cat "$log.rc")" != "0" ]; then
      tail -n 60 "$log"
      echo "failed: $program (log: $log)"
      failed=1
    fi
  done
  return $failed
}

# A test binary run whole: all its tests in one process, in shuffled order.
whole() { "$1" --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1; }
# Largest first: the biggest binaries hold the longest tests.
largest_first() { xargs ls -S; }

begin_stage "format check"
find src tests bench fuzz tools \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z |
  xargs -0 clang-format-14 --dry-run --Werror
# What GCC's -Wdangling-else refuses in the tests and clang cannot see: the build with GCC stays whole.
python3 tools/gtestbraces.py

begin_stage "function length check (at most 150 lines in src)"
python3 tools/functionlength.py src

# Optimised a little, with its assertions: the play-throughs under the sanitizers are the
# longest tests of the run.
begin_stage "sanitizer build (clang; ASan + UBSan: game logic, sound layer, fuzzers)"
configure_and_build build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O1\ -g -DCMAKE_C_FLAGS_DEBUG=-O1\ -g \
  -DVELMORA_SANITIZE=ON -DVELMORA_FUZZ=ON -DVELMORA_BENCH=OFF \
  -- sanitized_tests fuzzers

# Each binary whole, its tests in shuffled order, under the sanitizers; then each fuzzer
# for a bounded time in a folder of its own, where it keeps its new inputs (fuzz/fuzzcorpus.cpp).
# (Called where a failure does not stop the script: each returns whether all passed.)
sanitized_tests() {
  echo "SHUFFLE_SEED=$seed ./test.sh repeats the order"
  local sanitized failed=0
  mapfile -t sanitized < <(largest_first <build-asan/sanitized-test-binaries.txt)
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_parallel sanitized whole -- "${sanitized[@]}" ||
    failed=1
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-asan -R '^datadump' \
    --output-on-failure || failed=1
  return $failed
}
fuzz() {
  local name work
  name="$(basename "$1")"
  work="$ROOT/build-asan/fuzz-work/$name"
  mkdir -p "$work"
  cd "$work" && "$1" -max_total_time="${FUZZ_SECONDS:-12}" -rss_limit_mb=2048 -print_final_stats=0 \
    "$ROOT/fuzz/corpus/$name"
}
sanitized_tests_and_fuzzing() {
  local failed=0
  sanitized_tests || failed=1
  fuzzing || failed=1
  return $failed
}
fuzzing() {
  local fuzzers=() f failed=0
  for f in fuzz/*_fuzzer.cpp; do fuzzers+=("$ROOT/build-asan/fuzz/$(basename "$f" .cpp)"); done
  run_parallel fuzz fuzz -- "${fuzzers[@]}" || failed=1
  for f in "${fuzzers[@]}"; do echo "$(basename "$f"): $(grep -a "^Done " "$logs/fuzz/$(basename "$f")" | tail -1)"; done
  return $failed
}

# They run beside the build of everything.
begin_beside "sanitizer tests: each binary whole, its tests in shuffled order (seed $seed); then fuzzing, \
${FUZZ_SECONDS:-12} s per fuzzer" sanitized_tests_and_fuzzing

begin_stage "build"
configure_and_build build

begin_stage "waiting for the stages beside"
await_beside

begin_stage "benchmark smoke run"
build/bench/core_benchmarks --benchmark_min_time=0.01 >build/benchmark-smoke.log 2>&1 ||
  { cat build/benchmark-smoke.log; exit 1; }
# A benchmark that cannot measure what it should (its world logged errors, a refused record) says so.
if grep "ERROR OCCURRED" build/benchmark-smoke.log; then exit 1; fi
# The figures of the frame, bandwidth and map generation at scale.
grep -E "^BM_(WorldUpdate|FightBytes|GenerateForest)" build/benchmark-smoke.log || true
python3 tools/benchgoals.py build/benchmark-smoke.log

begin_stage "generated files: the committed ones are what their generators make"
tools/generated.sh build

begin_stage "tests"
# Mesa's software renderer in one thread of its own per program: the client's tests run
# several programs at once, and more threads each only take turns (the stage runs faster).
export LP_NUM_THREADS=1
# Half again as many tests as cores: the client's programs wait for their frames and for the
# game much of the time, so all the long ones start at once and the cores stay busy to the end.
# A machine of few cores runs as many as it has: more would crowd the programs of one test.
# Suites side by side share the slots of the tests that play the program (tests/gui/programslot.sh).
slots="$JOBS"
[ "$JOBS" -lt 4 ] || slots=$((JOBS * 3 / 2))
ctest --test-dir build --output-on-failure -j "$slots" --timeout 600

begin_stage "the other test binaries whole, their tests in shuffled order (seed $seed)"
others=()
while read -r binary; do
  grep -q "/$(basename "$binary")\$" build-asan/sanitized-test-binaries.txt || others+=("$binary")
done <build/test-binaries.txt
# One at a time: the client's binaries share their folder.
JOBS=1 run_parallel others whole -- "${others[@]}"
