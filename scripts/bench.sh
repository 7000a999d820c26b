#!/usr/bin/env bash
# Builds the release library (-O2, link-time optimisation) and the
# benchmark, then prints the figures for the generated pages:
#   bash scripts/bench.sh [REPEAT_SECONDS]    (default 1 per figure)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench

bash "$root/scripts/install-packages.sh" cmake make g++
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVANTOKI_BENCH=ON \
  -DVANTOKI_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc 2>/dev/null || echo 2)" >/dev/null
echo "machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
cd "$build"
./page_bench ./vantoki.so "${1:-1}"
