#!/usr/bin/env bash
# Builds the release library (-O2, link-time optimisation) and the
# benchmark, then prints the figures for the generated pages:
#   bash scripts/bench.sh [--against REVISION] [--wine] [REPEAT_SECONDS]
# (default 1 second per figure). Then, with valgrind's callgrind, the
# instructions per page byte of one execute and of one fread + memmem pass
# over the same file: counts that do not move with the machine's load, as
# times do.
#   --against REVISION  also builds the library of a git revision (main,
#                       a commit) from a clean copy, and measures it side
#                       by side with this checkout's, in the same process
#   --wine              also the 64-bit Windows build (msvcrt's stdio),
#                       run under Wine; there the single pass searches with
#                       the C++ library's Horspool searcher (msvcrt has no
#                       memmem), and neither bytes read nor heap are counted
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench

against=
wine=
seconds=1
while [ $# -gt 0 ]; do
  case "$1" in
    --against) against=${2:?--against needs a revision}; shift 2 ;;
    --wine) wine=1; shift ;;
    -*) echo "usage: bash scripts/bench.sh [--against REVISION] [--wine]" \
          "[REPEAT_SECONDS]" >&2; exit 64 ;;
    *) seconds=$1; shift ;;
  esac
done

bash "$root/scripts/install-packages.sh" cmake make g++ valgrind git \
  libcurl4-openssl-dev zlib1g-dev libssl-dev nlohmann-json3-dev
if [ -n "$wine" ]; then
  bash "$root/scripts/install-packages.sh" g++-mingw-w64-x86-64 \
    libz-mingw-w64-dev wine64
fi
jobs=$(nproc 2>/dev/null || echo 2)

# build_library SOURCE FOLDER [CMAKE OPTION...]: the release library (and,
# from this checkout, the benchmark) of the sources in SOURCE.
build_library() {
  local source=$1 folder=$2
  shift 2
  cmake -S "$source" -B "$folder" -DCMAKE_BUILD_TYPE=Release \
    -DVANTOKI_TESTS=OFF "$@" >/dev/null
  cmake --build "$folder" --parallel "$jobs" --target vantoki >/dev/null
}

build_library "$root" "$build" -DVANTOKI_BENCH=ON
cmake --build "$build" --parallel "$jobs" --target page_bench >/dev/null
# The plug-ins to measure, LABEL=PATH each: this checkout's, and the
# revision's first where there is one.
plugins=("this=$build/vantoki.so")
windows_plugins=("this=vantoki.dll")
if [ -n "$against" ]; then
  copy=$build/against-source
  rm -rf "$copy"
  mkdir -p "$copy"
  git -C "$root" archive "$against" | tar -x -C "$copy"
  build_library "$copy" "$build/against"
  label=$(printf '%.10s' "$against")
  plugins=("$label=$build/against/vantoki.so" "${plugins[@]}")
fi
if [ -n "$wine" ]; then
  toolchain=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-x86_64.cmake")
  build_library "$root" "$build-win64" "${toolchain[@]}" -DVANTOKI_BENCH=ON
  cmake --build "$build-win64" --parallel "$jobs" --target page_bench \
    >/dev/null
  if [ -n "$against" ]; then
    build_library "$copy" "$build-win64/against" "${toolchain[@]}"
    # Windows loads a library whose name it has loaded once only once: the
    # revision's goes under a name of its own.
    cp "$build-win64/against/vantoki.dll" "$build-win64/vantoki-against.dll"
    windows_plugins=("$label=vantoki-against.dll" "${windows_plugins[@]}")
  fi
fi

echo "machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
cd "$build"
./page_bench -s "$seconds" "${plugins[@]}"
if [ -n "$wine" ]; then
  echo
  echo "64-bit Windows build, under Wine:"
  (cd "$build-win64" &&
    "$root/scripts/wine-run.sh" ./page_bench.exe -s "$seconds" \
      "${windows_plugins[@]}")
fi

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
printf '%-54s %-10s %10s %13s %9s %13s %9s %6s\n' page plug-in bytes \
  "execute instr" "per byte" "fread+mem" "per byte" ratio
while IFS=$'\t' read -r file name; do
  bytes=$(stat -c %s "$file")
  for plugin in "${plugins[@]}"; do
    profile=$(mktemp "$build/callgrind.XXXXXX")
    valgrind --tool=callgrind --callgrind-out-file="$profile" \
      ./page_bench --once "${plugin#*=}" "$file" >/dev/null 2>&1
    execute=$(instructions "$profile" execute)
    pass=$(instructions "$profile" vantoki_bench_single_pass)
    rm -f "$profile"
    awk -v name="$name" -v label="${plugin%%=*}" -v bytes="$bytes" \
      -v e="$execute" -v p="$pass" 'BEGIN {
      printf "%-54s %-10s %10d %13d %9.4f %13d %9.4f %6.2f\n", name, label,
        bytes, e, e / bytes, p, p / bytes, e / p }'
    name=
  done
  rm -f "$file"
done < <(./page_bench --write)
