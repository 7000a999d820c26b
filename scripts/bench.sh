#!/usr/bin/env bash
# Builds the release library (-O2, link-time optimisation) and the
# benchmark, then prints the figures for the generated pages:
#   bash scripts/bench.sh [REPEAT_SECONDS]    (default 1 per figure)
# Then, with valgrind's callgrind, the instructions per page byte of one
# execute and of one fread + memmem pass over the same file: counts that do
# not move with the machine's load, as times do.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench

bash "$root/scripts/install-packages.sh" cmake make g++ valgrind \
  libcurl4-openssl-dev libssl-dev nlohmann-json3-dev
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVANTOKI_BENCH=ON \
  -DVANTOKI_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc 2>/dev/null || echo 2)" >/dev/null
echo "machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
cd "$build"
./page_bench ./vantoki.so "${1:-1}"

if ! command -v valgrind >/dev/null; then
  echo "(no valgrind: no instruction counts)"
  exit 0
fi
# The inclusive instruction count of a function in a callgrind profile.
instructions() {  # instructions PROFILE FUNCTION
  callgrind_annotate --inclusive=yes --threshold=100 "$1" 2>/dev/null |
    awk -v name="$2" '!found && ($0 ~ ("[ :]" name " ") || $0 ~ ("[ :]" name "$")) {
      gsub(/,/, "", $1); print $1; found = 1 }'
}
echo
printf '%-54s %10s %13s %9s %13s %9s %6s\n' page bytes "execute instr" \
  "per byte" "fread+mem" "per byte" ratio
while IFS=$'\t' read -r file name; do
  bytes=$(stat -c %s "$file")
  profile=$(mktemp "$build/callgrind.XXXXXX")
  valgrind --tool=callgrind --callgrind-out-file="$profile" \
    ./page_bench --once ./vantoki.so "$file" >/dev/null 2>&1
  execute=$(instructions "$profile" execute)
  pass=$(instructions "$profile" vantoki_bench_single_pass)
  rm -f "$profile" "$file"
  awk -v name="$name" -v bytes="$bytes" -v e="$execute" -v p="$pass" 'BEGIN {
    printf "%-54s %10d %13d %9.4f %13d %9.4f %6.2f\n", name, bytes, e,
      e / bytes, p, p / bytes, e / p }'
done < <(./page_bench --write)
