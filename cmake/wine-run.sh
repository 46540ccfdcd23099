#!/usr/bin/env bash
# Runs a Windows program under wine, headless, with a private prefix in the build tree.
set -euo pipefail
wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
prefix="${QZ_WINEPREFIX:-$PWD/.wine}"
case "$PWD" in
  */build/win64*) prefix="${QZ_WINEPREFIX:-${PWD%%/build/win64*}/build/win64/.wine}" ;;
esac
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  # One-time prefix creation; a lock keeps parallel tests from racing it.
  exec 9>"$WINEPREFIX.lock"
  flock 9
  [ -f "$WINEPREFIX/system.reg" ] || "$wine" wineboot -i >/dev/null 2>&1 || true
  flock -u 9
fi
exec "$wine" "$@"
