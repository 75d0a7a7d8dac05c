#!/usr/bin/env bash
# Sets up what is missing, checks the C and C++ formatting, then builds and runs every
# test: the native unit and display tests, the same tests under ASan and UBSan, the
# parser and tail fuzzers for a bounded time, and tellbox.exe under Wine with its
# release zip.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-dependencies.sh
tools/check-format.sh
export TELLBOX_WARNINGS_AS_ERRORS=ON

for preset in native sanitize fuzz windows; do
    echo "=== $preset"
    cmake --workflow --preset "$preset" --fresh
done
