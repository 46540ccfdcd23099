#!/usr/bin/env bash
# Runs a Windows program under wine, headless, with a private prefix in the build tree.
set -euo pipefail
wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
prefix="${QZ_WINEPREFIX:-$PWD/.wine}"
case "$PWD" in
  */build/win64*) prefix="${QZ_WINEPREFIX:-${PWD%%/build/win64*}/build/win64/.wine}" ;;
esac
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
# Made once, under a lock that keeps parallel tests from racing it. The mark
# is ours: wine writes its registry files only when the prefix's server ends,
# which a stream of tests can put off for the whole run, and every test that
# found none booted the prefix again, one after the other, while the others
# ran on it.
booted="$WINEPREFIX/.qz-booted"
if [ ! -f "$booted" ]; then
  mkdir -p "$WINEPREFIX"
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -f "$booted" ]; then
    "$wine" wineboot -i >/dev/null 2>&1 || true
    touch "$booted"
  fi
  flock -u 9
  exec 9>&-
fi
exec "$wine" "$@"
