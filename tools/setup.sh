#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those still missing.
# Runs as root, or through sudo when not root.
set -euo pipefail

packages=(
  cmake ninja-build g++ ccache pkg-config
  libgtest-dev libbenchmark-dev
  libopenimageio-dev openimageio-tools nlohmann-json3-dev libopencv-dev
  # The Windows build: cross compiler, wine to run its programs, python3 to read its files.
  g++-mingw-w64-x86-64-posix wine wine64 python3
  # Its tests run under a Japanese and an English locale (see make_locales).
  locales
  # PNG files written the same way on Linux and Windows; zlib for the Windows build.
  libspng-dev libz-mingw-w64-dev
  # The fuzz targets: clang with its libFuzzer runtime.
  clang libclang-rt-dev
  # The Debian package: CPack reads its dependencies with dpkg-shlibdeps from the files file(1) calls ELF.
  dpkg-dev file
  # qzfx farm's test: a private Slurm cluster on this machine (its daemons are started by the test only).
  slurm-wlm munge
  # The handbook's test opens every page in headless Chromium; a Japanese font
  # (with letters of proportional width) so that its screenshots show the Japanese pages.
  chromium fonts-ipaexfont-gothic
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi
need_root() {
  [ ${#as_root[@]} -eq 0 ] || command -v sudo >/dev/null || { echo "setup: need root or sudo to $*" >&2; exit 1; }
}
fetch_sources() {
  # Libraries the Windows build compiles itself, from Debian's source packages.
  "$(dirname "$0")/fetch_source_packages.sh" benchmark
}
# Wine takes a program's ANSI code page from the locale (ja_JP: 932, en_US:
# 1252), which the Windows plug-ins' names depend on, and names files in the
# locale's character set, which is UTF-8 only where the locale exists.
make_locales() {
  local name
  for name in ja_JP en_US; do
    if ! locale -a 2>/dev/null | grep -qix "$name.utf-\?8"; then
      need_root "make the locale $name.UTF-8"
      echo "setup: making the locale $name.UTF-8"
      "${as_root[@]}" localedef -i "$name" -f UTF-8 "$name.UTF-8"
    fi
  done
}
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
else
  need_root "install: ${missing[*]}"
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -q
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
make_locales
fetch_sources
