#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test:
#   1. the native build (Linux, vantoki.so), its tests, and every test
#      program and end-to-end host case again under valgrind memcheck;
#   2. a clang build with AddressSanitizer and UBSan: the tests again, and a
#      short run of each fuzz target;
#   3. the 64-bit Windows build, whose tests run under Wine with a Japanese
#      code page;
#   4. the 32-bit Windows build (the product, vantoki.dll) and its export
#      table. Running it needs user-mode emulation, which takes minutes per
#      start: scripts/test-win32-emulated.sh does that by hand;
#   5. the release packages: the 64-bit one unpacked alone and run under
#      Wine, the 32-bit one checked (files, exports, imports, size, version
#      resources) and built twice from clean clones to compare the bytes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

bash "$root/scripts/install-packages.sh" \
  cmake make g++ binutils libc-bin libgtest-dev googletest valgrind clang \
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine64 locales shellcheck \
  clang-format clang-tidy python3 python3-pefile unzip git \
  libcurl4-openssl-dev nlohmann-json3-dev \
  libssl-dev python3-feedparser
# The sanitizer and fuzzer runtime of the clang that is installed.
bash "$root/scripts/install-packages.sh" "$(bash "$root/scripts/clang-runtime.sh")"

echo "== shell scripts (shellcheck), formatting (clang-format), include layers"
(cd "$root" && shellcheck scripts/*.sh .ci/run host/*.sh plugin/*.sh)
(cd "$root" && git ls-files -z '*.cpp' '*.h' |
  xargs -0 clang-format --dry-run --Werror)
/usr/bin/python3 "$root/scripts/check-layers.py" "$root"

echo "== native build"
cmake -S "$root" -B "$root/build" -DVANTOKI_TESTS=ON -DVANTOKI_MEMCHECK=ON \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
cmake --build "$root/build" --parallel "$jobs"
echo "== function sizes of the host (clang-tidy, at most 60 lines)"
bash "$root/scripts/check-function-size.sh" "$root/build"
(cd "$root/build" && ctest --output-on-failure --parallel "$jobs")

echo "== sanitized build (clang, ASan, UBSan) and fuzzing"
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-sanitize" \
  -DVANTOKI_FUZZ=ON -DVANTOKI_TESTS=ON >/dev/null
cmake --build "$root/build-sanitize" --parallel "$jobs"
(cd "$root/build-sanitize" && ctest --output-on-failure --parallel "$jobs")

echo "== Windows x86-64 build, tests under Wine"
cmake -S "$root" -B "$root/build-win64" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-x86_64.cmake" >/dev/null
cmake --build "$root/build-win64" --parallel "$jobs"
(cd "$root/build-win64" && ctest --output-on-failure --parallel 2)

echo "== Windows i686 build (the product)"
cmake -S "$root" -B "$root/build-win32" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" >/dev/null
cmake --build "$root/build-win32" --parallel "$jobs"
(cd "$root/build-win32" && ctest --output-on-failure -R dll_exports)

echo "== Windows release packages"
package=$(bash "$root/scripts/release.sh" --arch x86_64 | tail -n 1)
bash "$root/scripts/test-package.sh" "$package"
package=$(bash "$root/scripts/release.sh" | tail -n 1)
release=$root/build-release-win32
/usr/bin/python3 "$root/scripts/check-package.py" "$package" \
  "$(sed -n 's/^#define VANTOKI_VERSION "\(.*\)"$/\1/p' "$release/generated/version.h")" \
  "$(sed -n 's/^VANTOKI_CONTACT_ADDRESS:STRING=//p' "$release/CMakeCache.txt")" \
  "$(git -C "$root" log -1 --format=%ct)"
bash "$root/scripts/check-reproducible.sh"
