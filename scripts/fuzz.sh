#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ with clang in build-fuzz/ and runs
# them all at once, each for the given number of seconds (default 60), from
# a copy of its seed corpus in fuzz/corpus/. Prints the executions and the
# findings of each harness; exits 1 when any harness found something (a
# crash, a sanitizer's report, a property a harness checks, or an input that
# took longer than $time_limit seconds). A
# finding is kept in build-fuzz/findings/<harness>/; run the harness on that
# file to see it again, and add it to the seed corpus with its fix.
#   scripts/fuzz.sh [seconds]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${HOPGLOBE_FUZZ_BUILD:-$root/build-fuzz}
seconds=${1:-60}
# Every input ends within this many seconds, or it is a finding: the readers
# are linear in what they read, and a harness's inputs are small.
time_limit=10
[[ $seconds =~ ^[0-9]+$ && $seconds -gt 0 ]] || { echo "usage: $0 [seconds]" >&2; exit 2; }

"$root/scripts/setup.sh" --checks --no-build

jobs=$(nproc 2>/dev/null || echo 2)
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DHOPGLOBE_BUILD_FUZZERS=ON -DHOPGLOBE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target fuzzers -- --no-print-directory >/dev/null

harnesses=()
for source in "$root"/fuzz/*_fuzz.cpp; do
  name=$(basename "$source" _fuzz.cpp)
  harnesses+=("$name")
done

# Every harness gets its own working corpus (the seeds stay as they are in
# the repository) and its own place for findings.
pids=()
for name in "${harnesses[@]}"; do
  work=$build/corpus/$name findings=$build/findings/$name
  rm -rf "$findings"
  mkdir -p "$work" "$findings"
  log=$build/$name.log
  ( cd "$findings" &&
    exec env ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 \
      LSAN_OPTIONS=suppressions=$root/fuzz/lsan.supp:print_suppressions=0 \
      UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "$build/fuzz/${name}_fuzz" -max_total_time="$seconds" -timeout="$time_limit" -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$findings/" \
      "$work" "$root/fuzz/corpus/$name" ) >"$log" 2>&1 &
  pids+=($!)
done

failed=0
printf '%-12s %12s %9s  %s\n' harness executions findings status
for i in "${!harnesses[@]}"; do
  name=${harnesses[$i]}
  log=$build/$name.log
  status=0
  wait "${pids[$i]}" || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  found=$(find "$build/findings/$name" -type f | wc -l)
  if [[ $status -ne 0 && $found -eq 0 ]]; then
    found=1 # it stopped without leaving an input: the log tells why
  fi
  verdict=ok
  if ((status != 0 || found > 0)); then
    verdict="FAILED (exit $status), see $log"
    failed=1
  fi
  printf '%-12s %12s %9s  %s\n' "$name" "${runs:-?}" "$found" "$verdict"
done

if ((failed)); then
  for name in "${harnesses[@]}"; do
    for finding in "$build/findings/$name"/*; do
      [[ -e $finding ]] || continue
      echo
      echo "== $name: $finding"
      grep -E '^hopglobe fuzz check failed|^SUMMARY|ERROR: ' "$build/$name.log" | head -5 || true
      echo "   again: $build/fuzz/${name}_fuzz $finding"
    done
  done
  exit 1
fi
