#!/usr/bin/env bash
# Regenerates the Windows screenshots in docs/: the typical run's box (windows-box.png),
# a Greek one and one with emoji, drawn by Wine's X11 driver on a virtual display and
# taken by the wine.x11.* tests.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-dependencies.sh
cmake --preset windows >/dev/null
cmake --build --preset windows >/dev/null
ctest --preset windows -R '^wine\.x11\.'
mkdir -p docs
for name in windows-box windows-box-greek windows-box-emoji; do
    cp "build/windows/tests/wine/$name.png" "docs/$name.png"
    echo "docs/$name.png"
done
