#!/usr/bin/env bash
# Installs out/packages' Debian package on this machine with apt-get, as a user
# would, checks the installed qzfx (the twelve effects, its version), removes
# the package and checks that it left no file or folder of its own behind.
# It changes the system: meant for continuous integration's fresh machine.
set -euo pipefail
cd "$(dirname "$0")/.."

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/default/CMakeCache.txt)
deb=out/packages/qz-effects_${version}_amd64.deb
[ -f "$deb" ] || { echo "deb_install_check: no $deb (tools/package.sh makes it)" >&2; exit 1; }
as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }
fail() { echo "deb_install_check: $*" >&2; exit 1; }

as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "./$deb"
files=$(dpkg-query -L qz-effects)
[ "$(command -v qzfx)" = /usr/bin/qzfx ] || fail "qzfx is not /usr/bin/qzfx"
effects=$(env -u QZ_PLUGIN_PATH qzfx list | wc -l)
[ "$effects" -eq 12 ] || fail "qzfx list shows $effects effects, not 12"
qzfx --version | grep -q "^qzfx $version" || fail "qzfx --version: $(qzfx --version)"
qzfx --version

as_root env DEBIAN_FRONTEND=noninteractive apt-get remove -y -q qz-effects
left=()
while IFS= read -r path; do
  # Shared folders (/usr/bin) stay with their other files; ours must be gone.
  if [ -d "$path" ] && [ ! -L "$path" ]; then
    [ -n "$(ls -A "$path")" ] || left+=("$path")
  elif [ -e "$path" ] || [ -L "$path" ]; then
    left+=("$path")
  fi
done <<<"$files"
[ ${#left[@]} -eq 0 ] || fail "left behind: ${left[*]}"
echo "deb_install_check: installed, ran and removed without a trace"
