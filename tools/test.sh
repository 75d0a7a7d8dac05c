#!/usr/bin/env bash
# Sets up what is missing, then builds and runs every test: the native unit and
# display tests, the same tests under ASan and UBSan, and tellbox.exe under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-dependencies.sh
export TELLBOX_WARNINGS_AS_ERRORS=ON

for preset in native sanitize windows; do
    echo "=== $preset"
    cmake --workflow --preset "$preset" --fresh
done
