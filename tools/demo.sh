#!/usr/bin/env bash
# Set-up, build (default preset) and the handbook: out/handbook/index.html, every
# effect and every parameter with pictures rendered by qzfx, in Japanese and English.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh
cmake --preset default
cmake --build --preset default
rm -rf out/handbook
mkdir -p out
cp -R build/default/handbook out/handbook
echo "demo: open out/handbook/index.html"
