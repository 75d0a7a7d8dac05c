#!/usr/bin/env bash
# Fails when a tracked C or C++ file is not as clang-format (the repository's
# .clang-format) would write it; fix with: clang-format -i FILE...
set -euo pipefail
cd "$(dirname "$0")/.."

git ls-files -z '*.c' '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
echo "ok: the C and C++ files are formatted"
