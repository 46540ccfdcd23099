#!/usr/bin/env bash
# Makes the packages in out/packages: QZEffects-<version>-win64.zip (the Windows
# plug-ins, qzfx.exe, the install note, SHA256SUMS.txt) and
# qz-effects_<version>_amd64.deb (qzfx and the plug-ins for Debian). Builds what
# is missing in build/default and build/win64 first, the same builds
# tools/test.sh makes, so after the tests nothing is built again.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh
for preset in default win64; do
  echo "=== package: $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  cpack --preset "$preset"
done
ls -l out/packages/*.zip out/packages/*.deb
