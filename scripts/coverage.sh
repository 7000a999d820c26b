#!/usr/bin/env bash
# Measures the host's line coverage by the native tests (valgrind runs
# aside), in a build of its own with gcov:
#   bash scripts/coverage.sh [BUILD-FOLDER]   (default build-coverage)
# Prints each host file of this system (tests and Windows files aside) with
# the lines that no test runs, and the total. A measurement, not a test:
# some cases fail in this build (a case that limits the size of the files
# the host writes limits gcov's own files too).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-coverage}

bash "$root/scripts/install-packages.sh" cmake make g++ libgtest-dev \
  googletest libcurl4-openssl-dev zlib1g-dev libssl-dev nlohmann-json3-dev \
  libxml2-dev python3-feedparser newsboat gcovr || exit 1
flags=--coverage
cmake -S "$root" -B "$build" -DVANTOKI_TESTS=ON -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" \
  >/dev/null || exit 1
cmake --build "$build" --parallel "$(nproc 2>/dev/null || echo 2)" \
  >/dev/null || exit 1
find "$build" -name '*.gcda' -delete
(cd "$build" && ctest --parallel "$(nproc 2>/dev/null || echo 2)" \
  -E memcheck >"$build/coverage-tests.log" 2>&1) ||
  echo "some cases failed in the coverage build: see $build/coverage-tests.log"
gcovr -r "$root" "$build" --filter 'host/' --exclude '.*_test\.cpp' \
  --exclude '.*_windows\.cpp' --exclude 'host/system/http_client_winhttp.cpp' \
  --gcov-ignore-parse-errors
