#!/usr/bin/env bash
# Checks that no function of the host or its system services runs past 60
# lines, with clang-tidy: the Linux files through the native build's
# compile_commands.json, the Windows files as the MinGW-w64 x86-64 build
# compiles them. Prints what is too long and exits 1 when anything is.
#   check-function-size.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
config='{CheckOptions: [{key: readability-function-size.LineThreshold, value: 60}]}'
tidy=(clang-tidy --quiet --warnings-as-errors='*'
  -checks='-*,readability-function-size' -config="$config")
cd "$root"
mapfile -t native < <(git ls-files 'host/*.cpp' | grep -v -e '_test\.cpp$' \
  -e '_windows\.cpp$' -e '_winhttp\.cpp$')
mapfile -t windows < <(git ls-files 'host/system/*_windows.cpp' \
  'host/system/*_winhttp.cpp')
# The MinGW compiler's own C++ headers, which clang does not find itself.
gcc=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
cxx=$gcc/include/c++

status=0
report() {  # report OUTPUT: what clang-tidy said, without its counts
  printf '%s\n' "$1" | grep -v -e 'warnings generated' -e '^$' || true
}
out=$("${tidy[@]}" -p "$build" "${native[@]}" 2>&1) || status=1
report "$out"
out=$("${tidy[@]}" "${windows[@]}" -- --target=x86_64-w64-mingw32 \
  -std=c++17 -I"$root" -I"$build/generated" -isystem "$cxx" \
  -isystem "$cxx/x86_64-w64-mingw32" -isystem /usr/x86_64-w64-mingw32/include \
  2>&1) || status=1
report "$out"
exit "$status"
