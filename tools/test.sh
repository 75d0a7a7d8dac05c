#!/usr/bin/env bash
# Sets up what is missing, checks the C and C++ formatting, then builds and runs every
# test: the native unit and display tests, the unit and no-display tests under ASan and
# UBSan, the parser and tail fuzzers for a bounded time, the Linux program cross-built for
# arm64 (its unit tests and --version under qemu-user) and for i386, and tellbox.exe
# under Wine with its release zip.
#
# The build folders (build/<preset>) are reused: a second run builds only what changed.
# In CI (CI=true), or with TELLBOX_FRESH=1, each is configured afresh instead, as on a
# new clone. Builds and tests run as many jobs at a time as the machine has CPUs, or
# CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL where set. TELLBOX_SKIP_LABELS, a
# regular expression of test labels, leaves the tests with a matching label out
# (ctest -LE): TELLBOX_SKIP_LABELS='orca|desktops' runs all but the Orca rows and the
# desktop matrix.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-dependencies.sh
tools/check-format.sh
export TELLBOX_WARNINGS_AS_ERRORS=ON
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}

fresh=()
if [ "${CI:-}" = true ] || [ "${TELLBOX_FRESH:-}" = 1 ]; then
    fresh=(--fresh)
fi

for preset in native sanitize fuzz arm64 i386 windows; do
    echo "=== $preset"
    if [ -n "${TELLBOX_SKIP_LABELS:-}" ]; then
        cmake --preset "$preset" "${fresh[@]}"
        cmake --build --preset "$preset"
        ctest --preset "$preset" --label-exclude "$TELLBOX_SKIP_LABELS"
    else
        cmake --workflow --preset "$preset" "${fresh[@]}"
    fi
done
