#!/usr/bin/env bash
# Runs every fuzz target for longer than the test command does:
#   bash scripts/fuzz.sh [SECONDS]     (default 600 per target)
# The targets run side by side, each from its seeds plus what earlier long
# runs found (kept in build-sanitize/fuzz-long/). An input that fails a
# check is written to build-sanitize/fuzz-findings/; make it a regression
# fixture. Prints each target's number of executions.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
build=$root/build-sanitize

bash "$root/scripts/install-packages.sh" cmake make clang libgtest-dev \
  googletest libcurl4-openssl-dev zlib1g-dev libssl-dev nlohmann-json3-dev libxml2-dev
bash "$root/scripts/install-packages.sh" "$(bash "$root/scripts/clang-runtime.sh")"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DVANTOKI_FUZZ=ON \
  -DVANTOKI_TESTS=ON >/dev/null
cmake --build "$build" --parallel "$(nproc 2>/dev/null || echo 2)"

mkdir -p "$build/fuzz-findings"
# The build lists each target's seed folders in fuzz-seeds/<target>.
fuzzers=$(ls "$build/fuzz-seeds")
pids=()
for fuzzer in $fuzzers; do
  corpus=$build/fuzz-long/$fuzzer
  mkdir -p "$corpus"
  mapfile -t seeds <"$build/fuzz-seeds/$fuzzer"
  dictionary=()
  subject=${fuzzer%_fuzzer}
  subject=${subject%_fuzz}
  if [ -f "$root/fuzz/$subject.dict" ]; then
    dictionary=(-dict="$root/fuzz/$subject.dict")
  fi
  (cd "$build" && "./$fuzzer" -max_total_time="$seconds" -max_len=4096 \
     -artifact_prefix="$build/fuzz-findings/$fuzzer-" "${dictionary[@]}" \
     "$corpus" "${seeds[@]}" \
     >"$build/fuzz-long/$fuzzer.log" 2>&1) &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for fuzzer in $fuzzers; do
  printf '%-16s %s\n' "$fuzzer" \
    "$(grep -E '^Done [0-9]+ runs' "$build/fuzz-long/$fuzzer.log" || echo 'FAILED: see fuzz-long/'"$fuzzer"'.log')"
done
exit $status
