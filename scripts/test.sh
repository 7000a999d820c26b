#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test:
#   - shellcheck, the format check (clang-format) and the include layers;
#   - the native build (Linux, vantoki.so); the README and the manual page
#     against the built host's own listing of its options (every option
#     named, the manual page's OPTIONS word for word); the host's function
#     sizes, its tests, and every test program and end-to-end host case
#     again under valgrind memcheck, and cmake --install into an empty
#     folder;
#   - a clang build with AddressSanitizer and UBSan: the tests again, and a
#     short run of each fuzz target;
#   - the 64-bit Windows build, whose tests run under Wine with a Japanese
#     code page;
#   - the 32-bit Windows build (the product, vantoki.dll) and its export
#     table. Running it needs user-mode emulation, which takes minutes per
#     start: scripts/test-win32-emulated.sh does that by hand;
#   - the release packages: the 64-bit zip unpacked alone and run under
#     Wine, the 32-bit zip checked (files, texts, exports, imports, size,
#     version resources) and built twice from clean clones to compare the
#     bytes, the contact address's checks, and the Debian package checked
#     (lintian) and installed into a scratch root.
# The stages that do not need each other run side by side, in lanes: the
# quick checks; the native build and its tests; the sanitized build and
# its tests; Wine (its prefix, made while the builds run, the 64-bit build,
# its tests, the 64-bit package); the 32-bit build and package; the
# reproducible package; the Debian package. Each tree is built once. The
# native, sanitized and 64-bit Windows builds, whose tests take longest,
# share nproc make jobs; the release builds share half as many more, at a
# lower priority (nice), so they take what the first leave idle.
# Each stage prints one line as it ends: its results (each CTest test and
# each check counts one), its time, and the log to read when something
# failed. The compilers' and the tests' output goes to the logs in
# build-logs/. The last line counts every result: "N passed, N failed". A
# stage that fails does not stop the stages that do not need it; the
# command then exits 1. An interrupt (Ctrl-C) ends every lane, and Wine's
# server, and exits 130.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
logs=$root/build-logs
rm -rf "$logs"
mkdir -p "$logs"
# One line "PASSED FAILED" per stage, appended by whichever lane ends it.
results=$logs/results
: >"$results"

duration() {  # duration SECONDS: "1m05s"
  printf '%dm%02ds' $(($1 / 60)) $(($1 % 60))
}

# report NAME LOG PASSED FAILED START [WHAT_FAILED]: the stage's line, and
# its results added to the totals.
report() {
  local name=$1 log=$2 ok=$3 bad=$4 start=$5 what=${6:-}
  local line
  line="$name: $ok passed, $bad failed ($(duration $((SECONDS - start))))"
  if [ "$bad" -gt 0 ]; then
    line+="; see ${log#"$root"/}"
    [ -z "$what" ] || line+=" ($what)"
  fi
  echo "$ok $bad" >>"$results"
  echo "$line"
}

# check NAME LOG COMMAND...: one result, COMMAND's. Answers its status.
check() {
  local name=$1 log=$2 start=$SECONDS
  shift 2
  if "$@" >"$log" 2>&1; then
    report "$name" "$log" 1 0 "$start"
    return 0
  fi
  report "$name" "$log" 0 1 "$start"
  return 1
}

# checks NAME LOG COMMAND...: a script that prints "ok: ..." and
# "FAILED: ..." a line per check; each counts. A failing status without a
# FAILED line counts one failure.
checks() {
  local name=$1 log=$2 start=$SECONDS status=0 ok bad
  shift 2
  "$@" >"$log" 2>&1 || status=$?
  ok=$(grep -c '^ok: ' "$log")
  bad=$(grep -c '^FAILED: ' "$log")
  if [ "$status" -ne 0 ] && [ "$bad" -eq 0 ]; then bad=1; fi
  report "$name" "$log" "$ok" "$bad" "$start"
}

# tests NAME LOG BUILD [CTEST_ARGUMENT...]: a build's CTest tests; each
# counts, and the failed ones are named.
tests() {
  local name=$1 log=$2 build=$3 start=$SECONDS summary total bad names
  shift 3
  (cd "$build" && ctest --output-on-failure "$@") >"$log" 2>&1
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of' \
    "$log" | tail -n 1)
  if [ -z "$summary" ]; then
    report "$name" "$log" 0 1 "$start" "CTest ran no test"
    return
  fi
  bad=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$summary")
  total=$(sed -E 's/.* out of ([0-9]+)$/\1/' <<<"$summary")
  names=$(sed -n '/The following tests FAILED:/,$p' "$log" |
    sed -nE 's/^[[:space:]]+[0-9]+ - ([^ ]+).*/\1/p' | paste -sd' ' -)
  report "$name" "$log" $((total - bad)) "$bad" "$start" "$names"
}

# pool FD TOKENS: a make jobserver on file descriptor FD, a pipe with
# TOKENS tokens in it. A make whose MAKEFLAGS name it (pool_flags FD), and
# each make it starts, share it: a make runs one job without a token and
# takes one for each job more, so the makes sharing a pool run at most
# TOKENS jobs besides one each.
pool() {
  local fd=$1 tokens=$2 fifo=$logs/.pool-$1
  mkfifo "$fifo"
  eval "exec $fd<>\"\$fifo\""
  rm -f "$fifo"
  if [ "$tokens" -gt 0 ]; then
    head -c "$tokens" /dev/zero | tr '\0' + >&"$fd"
  fi
}
pool_flags() { echo "-j$jobs --jobserver-auth=$1,$1"; }
# The builds whose tests are the longest path share nproc jobs; the
# release builds, niced, share half as many.
pool 8 $((jobs - 1))
pool 9 $((jobs / 2))
first_jobs=$(pool_flags 8)
later_jobs=$(pool_flags 9)
makeflags=$first_jobs  # the pool of the lane at hand

# build BUILD CMAKE_ARGUMENT...: configures and builds, with the lane's
# pool of make jobs.
build() {
  local folder=$1
  shift
  cmake -S "$root" -B "$folder" "$@" &&
    MAKEFLAGS=$makeflags cmake --build "$folder"
}

# configure_and_build NAME BUILD CMAKE_ARGUMENT...: one result.
configure_and_build() {
  local name=$1
  shift
  check "$name" "$logs/$(basename "$1").log" build "$@"
}

# release NAME LOG RELEASE_ARGUMENT...: scripts/release.sh, with the
# lane's pool of make jobs, as one result.
release() {
  local name=$1 log=$2
  shift 2
  MAKEFLAGS=$makeflags check "$name" "$log" \
    bash "$root/scripts/release.sh" "$@"
}

packages() {
  bash "$root/scripts/install-packages.sh" \
    cmake make g++ binutils libc-bin libgtest-dev googletest valgrind clang \
    g++-mingw-w64-i686 g++-mingw-w64-x86-64 libz-mingw-w64-dev wine64 \
    locales shellcheck clang-format clang-tidy python3 python3-pefile unzip \
    zip git libcurl4-openssl-dev zlib1g-dev libssl-dev nlohmann-json3-dev \
    libxml2-dev python3-feedparser newsboat dpkg-dev lintian man-db systemd &&
    # The sanitizer and fuzzer runtime of the clang that is installed.
    bash "$root/scripts/install-packages.sh" \
      "$(bash "$root/scripts/clang-runtime.sh")"
}

shell_scripts() {
  (cd "$root" && shellcheck scripts/*.sh .ci/run host/*/*.sh plugin/*.sh)
}

formatting() {
  (cd "$root" && git ls-files -z '*.cpp' '*.h' |
    xargs -0 clang-format --dry-run --Werror)
}

refuses_contact() {  # refuses_contact ADDRESS: release.sh answers 64
  local status=0
  bash "$root/scripts/release.sh" --contact "$1" || status=$?
  [ "$status" -eq 64 ]
}

deb_names() {  # deb_names DEB ADDRESS LOG: the address, without a warning
  dpkg-deb -f "$1" Maintainer | grep -F "<$2>" &&
    ! grep -F "warning: the contact address" "$3"
}

# docs HOST: the README, the guide and the manual page against what the
# built host HOST says of its options, the README as a front page, the
# recipes' sameness, and the docs check's own test.
docs() {
  check "the README, the guide and the manual page name every option and \
--json status, the manual's OPTIONS read as the options table, the README \
is a front page, and each recipe reads the same everywhere" \
    "$logs/docs.log" /usr/bin/python3 "$root/scripts/check-docs.py" \
    --host "$1" "$root"
  check "the docs check finds a name left out and a word changed" \
    "$logs/docs-self-test.log" /usr/bin/python3 \
    "$root/scripts/check-docs.py" --host "$1" --self-test
}

quick_checks() {
  check "shellcheck" "$logs/shellcheck.log" shell_scripts
  check "formatting (clang-format)" "$logs/clang-format.log" formatting
  check "include layers" "$logs/layers.log" \
    /usr/bin/python3 "$root/scripts/check-layers.py" "$root"
  check "the include check refuses planted wrong includes" \
    "$logs/layers-self-test.log" \
    /usr/bin/python3 "$root/scripts/check-layers.py" --self-test
  check "release.sh refuses a contact address that is not plain ASCII" \
    "$logs/contact-refused.log" refuses_contact "ニュース係 <news@example.jp>"
}

# The test trees carry line tables only (-g1; clang's -gline-tables-only):
# what valgrind's and the sanitizers' reports name functions, inlined
# frames included, files and lines from, at a little more than the compile
# time of none; full debug information costs half as much again. The
# Windows trees, whose programs run under Wine or not at all, carry none:
# Release is RelWithDebInfo without -g, and -g does not change the code.
native_flags="-O2 -g1 -DNDEBUG"
sanitized_flags="-O2 -gline-tables-only -DNDEBUG"

# The native build's tests start with the valgrind runs, the longest (their
# COST in cmake/Tests.cmake), beside the function sizes' clang-tidy.
native() {
  configure_and_build "native build" "$root/build" -DVANTOKI_TESTS=ON \
    -DVANTOKI_MEMCHECK=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$native_flags" \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON || return
  check "function sizes of the host (at most 60 lines)" \
    "$logs/function-sizes.log" \
    bash "$root/scripts/check-function-size.sh" "$root/build" &
  docs "$root/build/vantoki-host"
  tests "native tests, valgrind, install" "$logs/native-tests.log" \
    "$root/build" --parallel "$jobs"
  wait
}

sanitized() {
  CC=clang CXX=clang++ configure_and_build "sanitized build (clang)" \
    "$root/build-sanitize" -DVANTOKI_FUZZ=ON -DVANTOKI_TESTS=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$sanitized_flags" || return
  tests "sanitized tests (ASan, UBSan) and fuzzing" \
    "$logs/sanitized-tests.log" "$root/build-sanitize" --parallel "$jobs"
}

# wine_prefix: Wine's first start, which makes its prefix, and the
# Japanese locale the tests run Wine with.
wine_prefix() {
  "$root/scripts/wine-run.sh" wineboot --init &&
    /usr/lib/wine/wineserver -w &&
    "$root/scripts/japanese-locale.sh" true
}

# Everything under Wine, in one lane: the prefix is made while the 64-bit
# builds run (the tests' build and, niced, the release package), then the
# tests and the package run under one Wine server. A start costs a second
# when Wine's server starts with it, and a tenth of one when the server
# runs already: one is started that stays for the tests, and ended after
# them. The services that the next program starts live as long as the
# server and keep that program's standard output open: it writes to the
# log, so that no test's pipe is held.
under_wine() {
  local prefix_made=0 release_made=0 prefix release_pid
  export WINEPREFIX=$wine_prefix
  check "Wine's first start (makes its prefix)" "$logs/wine-prefix.log" \
    wine_prefix &
  prefix=$!
  (later release "Windows x86-64 release package" \
    "$logs/release-win64.log" --arch x86_64) &
  release_pid=$!
  configure_and_build "Windows x86-64 build" "$root/build-win64" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-x86_64.cmake" \
    -DVANTOKI_TESTS=ON -DCMAKE_BUILD_TYPE=Release
  local built=$?
  wait "$prefix" && prefix_made=1
  if [ "$prefix_made" -eq 1 ]; then
    /usr/lib/wine/wineserver -p 300 </dev/null >/dev/null 2>&1 || true
  fi
  if [ "$built" -eq 0 ] && [ "$prefix_made" -eq 1 ]; then
    check "Wine starts the host" "$logs/wine-host.log" \
      "$root/scripts/wine-run.sh" "$root/build-win64/vantoki-host.exe" \
      --version
    tests "Windows x86-64 tests under Wine" "$logs/win64-tests.log" \
      "$root/build-win64" --parallel 4
  fi
  wait "$release_pid" && release_made=1
  if [ "$release_made" -eq 1 ] && [ "$prefix_made" -eq 1 ]; then
    checks "the x86-64 package, unpacked alone, under Wine" \
      "$logs/package-win64.log" bash "$root/scripts/test-package.sh" \
      "$(tail -n 1 "$logs/release-win64.log")"
  fi
  /usr/lib/wine/wineserver -k </dev/null >/dev/null 2>&1 || true
}

win32_test_build() {
  configure_and_build "Windows i686 build (the product)" \
    "$root/build-win32" -DVANTOKI_TESTS=ON \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE=Release || return
  tests "Windows i686 export table" "$logs/win32-tests.log" \
    "$root/build-win32" -R dll_exports
}

# The 32-bit release package. Each release.sh run prints its package last;
# the reproducibility lane waits for it in $logs/.win32-package, which is
# empty when the build failed, and made whenever the lane ends.
win32_package() {
  local build=$root/build-release-win32
  trap 'touch "$logs/.win32-package"' EXIT
  release "Windows i686 release package" "$logs/release-win32.log" || return
  tail -n 1 "$logs/release-win32.log" >"$logs/.win32-package.part"
  mv "$logs/.win32-package.part" "$logs/.win32-package"
  check "the i686 package's files, texts and binaries" \
    "$logs/package-win32.log" /usr/bin/python3 \
    "$root/scripts/check-package.py" "$(tail -n 1 "$logs/release-win32.log")" \
    "$(sed -n 's/^#define VANTOKI_VERSION "\(.*\)"$/\1/p' "$build/generated/version.h")" \
    "$(sed -n 's/^VANTOKI_CONTACT_ADDRESS:STRING=//p' "$build/CMakeCache.txt")" \
    "$(git -C "$root" log -1 --format=%ct)"
  check "release.sh warns that the contact address is the placeholder" \
    "$logs/contact-warning.log" grep -F "warning: the contact address is \
still the placeholder vantoki-dev@example.org, which the parse-failure \
message and the package send users to; name the real one with --contact \
ADDRESS" "$logs/release-win32.log"
}

# The i686 package built again, in a clone at another path, beside the
# package lane's build, and compared with its package: one build more, not
# two. A checkout with changes (a package not of its commit) builds both
# in clones.
reproducible() {
  local first=()
  if [ -z "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
    first=(--against-when-ready "$logs/.win32-package")
  fi
  MAKEFLAGS=$makeflags check "the i686 package is reproducible" \
    "$logs/reproducible.log" bash "$root/scripts/check-reproducible.sh" \
    "${first[@]}"
}

debian() {
  local contact=news-desk@example.jp deb
  release "Debian package (--deb --contact $contact)" \
    "$logs/release-deb.log" --deb --contact "$contact" || return
  deb=$(tail -n 1 "$logs/release-deb.log")
  check "the .deb names the address given, with no warning" \
    "$logs/deb-contact.log" deb_names "$deb" "$contact" \
    "$logs/release-deb.log"
  checks "the .deb: lintian, installed into a scratch root" \
    "$logs/deb.log" bash "$root/scripts/test-deb.sh" "$deb"
}

# later LANE: LANE niced, with the release builds' pool of make jobs.
later() {
  makeflags=$later_jobs
  renice -n 10 -p "$BASHPID" >/dev/null
  "$@"
}

# The Wine prefix of the 64-bit tests, whose server stops_lanes ends.
wine_prefix=$("$root/scripts/wine-run.sh" --prefix \
  "$root/build-win64/vantoki-host.exe")

# stop_lanes: on an interrupt, ends every process of every lane (each lane
# is a process group of its own) and Wine's server, which outlives its
# programs, then exits as interrupted.
stop_lanes() {
  local lane
  trap - INT TERM HUP
  for lane in "${lanes[@]}"; do kill -TERM -- "-$lane" 2>/dev/null; done
  wait
  WINEPREFIX=$wine_prefix /usr/lib/wine/wineserver -k \
    </dev/null >/dev/null 2>&1
  echo "interrupted: the lanes are ended"
  exit 130
}

echo "vantoki: every test, side by side; each stage's output is in build-logs/"
check "packages" "$logs/packages.log" packages
names=(quick_checks native sanitized under_wine "later win32_package"
  "later win32_test_build" "later reproducible" "later debian")
lanes=()
trap stop_lanes INT TERM HUP
# Each lane in a process group of its own (job control), that stop_lanes
# ends whole; a lane that reaches its end says so, so that a lane that a
# shell error ends early counts as a failure.
set -m
for lane in "${names[@]}"; do
  # shellcheck disable=SC2086  # the lane's words
  (${lane}; echo "$lane" >>"$logs/.lanes-ended") </dev/null &
  lanes+=($!)
done
set +m
wait "${lanes[@]}"
for lane in "${names[@]}"; do
  grep -qxF "$lane" "$logs/.lanes-ended" 2>/dev/null ||
    report "the lane \"$lane\" ended before its stages did" "$logs" 0 1 \
      "$SECONDS"
done

read -r passed failed < <(awk '{ ok += $1; bad += $2 } END { print ok + 0, bad + 0 }' "$results")
echo "$passed passed, $failed failed ($(duration "$SECONDS"))"
[ "$failed" -eq 0 ]
