#!/usr/bin/env bash
# A longer fuzzing campaign than the fuzz preset's test runs: builds the fuzz
# preset, then runs every target in fuzz/ for SECONDS (default 900) with the
# memory limits of the test runs, over its corpus in fuzz/corpus/. New inputs
# go to build/fuzz/fuzz/<target>/new, inputs that fail to
# build/fuzz/fuzz/<target>/crashes; the repository's corpus is only read.
# Exits non-zero when any target found a failing input.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-900}
tools/setup.sh
cmake --preset fuzz
cmake --build --preset fuzz
failed=()
for source in fuzz/*_fuzz.cpp; do
  name=$(basename "$source" _fuzz.cpp)
  scratch=build/fuzz/fuzz/$name
  mkdir -p "$scratch/new" "$scratch/crashes"
  echo "=== $name for $seconds s"
  if ! "build/fuzz/fuzz/${name}_fuzz" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=2048 \
       -artifact_prefix="$scratch/crashes/" "$scratch/new" "fuzz/corpus/$name"; then
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failing inputs found by: ${failed[*]} (in build/fuzz/fuzz/<target>/crashes)" >&2
  exit 1
fi
echo "fuzz: no failing input in ${seconds} s per target"
