#!/usr/bin/env bash
# Set-up, then build and run the tests for each preset: default, asan, tsan,
# win64 (the Windows build, its programs run under wine) and fuzz (each fuzz
# target for a fixed number of runs over its corpus); last, package: the
# packages made from the default and win64 builds (tools/package.sh, which
# builds nothing they have built already) and tested as their users get them.
# A build that fails stops at once; failing tests fail the script after all
# presets have run.
set -euo pipefail
cd "$(dirname "$0")/.."

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(default asan tsan win64 fuzz package)

tools/setup.sh
failed=()
for preset in "${presets[@]}"; do
  echo "=== $preset"
  start=$SECONDS
  if [ "$preset" = package ]; then
    tools/package.sh
  else
    cmake --preset "$preset"
    cmake --build --preset "$preset"
  fi
  if ! ctest --preset "$preset"; then
    failed+=("$preset")
  fi
  echo "=== $preset took $((SECONDS - start)) s"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "test: tests failed in: ${failed[*]}" >&2
  exit 1
fi
echo "test: all presets passed"
