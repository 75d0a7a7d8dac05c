#!/usr/bin/env bash
# Parser throughput: configures and builds the bench preset (Release), runs the parser
# benchmark and prints its table: time and bytes per second for each argument length from
# 16 bytes to 32 KiB, and the fitted complexity, which should be O(N). Arguments are passed
# on to the benchmark, e.g. --benchmark_repetitions=5.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset bench --fresh >/dev/null
cmake --build --preset bench --target parser_benchmark >/dev/null
exec build/bench/bench/parser_benchmark "$@"
