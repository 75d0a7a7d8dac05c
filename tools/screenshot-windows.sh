#!/usr/bin/env bash
# Regenerates docs/windows-box.png: the typical run's box, drawn by Wine's X11 driver on
# a virtual display, taken by the wine.x11.TypicalRun test.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-dependencies.sh
cmake --preset windows >/dev/null
cmake --build --preset windows >/dev/null
ctest --preset windows -R '^wine\.x11\.TypicalRun$'
mkdir -p docs
cp build/windows/tests/wine/windows-box.png docs/windows-box.png
echo "docs/windows-box.png"
