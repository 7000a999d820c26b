#!/usr/bin/env bash
# Builds the plug-in and the host if needed, then shows the headlines of the
# sample news page.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-packages.sh" cmake make g++ libc-bin \
  libcurl4-openssl-dev zlib1g-dev libssl-dev nlohmann-json3-dev >&2
if [ ! -f "$root/build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$root/build" -DVANTOKI_TESTS=OFF >/dev/null
fi
# As many make jobs as the machine has cores: an unbounded make -j starts
# every compiler at once and can exhaust a small machine's memory.
jobs=$(nproc 2>/dev/null || echo 2)
cmake --build "$root/build" --parallel "$jobs" --target vantoki vantoki-host \
  >/dev/null
exec "$root/build/vantoki-host" "$root/examples/sample-news.html"
