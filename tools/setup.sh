#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those still missing.
# Runs as root, or through sudo when not root.
set -euo pipefail

packages=(
  cmake ninja-build g++ ccache pkg-config
  libgtest-dev libbenchmark-dev
  libopenimageio-dev openimageio-tools libcli11-dev nlohmann-json3-dev libopencv-dev
  # The Windows build: cross compiler, wine to run its programs, python3 to read its files.
  g++-mingw-w64-x86-64-posix wine wine64 python3
  # PNG files written the same way on Linux and Windows; zlib for the Windows build.
  libspng-dev libz-mingw-w64-dev
  # The fuzz targets: clang with its libFuzzer runtime.
  clang libclang-rt-dev
  # The Debian package: CPack reads its dependencies with dpkg-shlibdeps from the files file(1) calls ELF.
  dpkg-dev file
  # qzfx farm's test: a private Slurm cluster on this machine (its daemons are started by the test only).
  slurm-wlm munge
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
fetch_sources() {
  # Libraries the Windows build compiles itself, from Debian's source packages.
  "$(dirname "$0")/fetch_source_packages.sh" benchmark
}
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  fetch_sources
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "setup: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  as_root=(sudo)
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fetch_sources
