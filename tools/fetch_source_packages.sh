#!/usr/bin/env bash
# Fetches Debian source packages the Windows cross build compiles itself (the
# distribution ships their libraries for Linux only) into build/deps: always
# those the Windows build needs, and any named on the command line.
# Usage: tools/fetch_source_packages.sh [PACKAGE...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
deps="$root/build/deps"
mkdir -p "$deps"
as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }
list=/etc/apt/sources.list.d/qz-debsrc.sources
if [ ! -f "$list" ]; then
  sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | as_root tee "$list" >/dev/null
  as_root apt-get update -qq
fi
# Google Benchmark for qz_bench.exe; libspng for qzfx.exe's PNG files.
needed=(benchmark libspng)
cd "$deps"
for package in "${needed[@]}" "$@"; do
  if ! ls -d "$deps/$package"-[0-9]* >/dev/null 2>&1; then
    apt-get source --download-only "$package" >/dev/null 2>&1
    tar xf "$(ls "${package}"_*.orig.tar.* | head -n 1)"
  fi
done
