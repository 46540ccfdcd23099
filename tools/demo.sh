#!/usr/bin/env bash
# Set-up, build (default preset) and the sample page: out/samples/index.html.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh
cmake --preset default
cmake --build --preset default
tools/render_samples.sh build/default
echo "demo: open out/samples/index.html"
