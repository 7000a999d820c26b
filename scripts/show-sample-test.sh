#!/bin/sh
# scripts/show-sample.sh in a scratch copy of the source, with cmake, nproc
# and dpkg-query stood in for: its build runs as many make jobs as the
# machine has cores (nproc), never an unbounded "make -j", and it then
# shows the sample page with the host that the build made.
#   show-sample-test.sh SOURCE_DIR
set -eu
source=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/vantoki-show-sample.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/root/scripts" "$work/root/examples" "$work/bin"
cp "$source/scripts/show-sample.sh" "$source/scripts/install-packages.sh" \
  "$work/root/scripts/"
: >"$work/root/examples/sample-news.html"
# Every package counts as installed.
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
printf 'install ok installed'
STUB
cat >"$work/bin/nproc" <<'STUB'
#!/bin/sh
echo 5
STUB
# cmake records its arguments; a configure makes the cache, a build the host,
# which says what it was given.
cat >"$work/bin/cmake" <<'STUB'
#!/bin/sh
echo "$*" >>"$CMAKE_CALLS"
case " $* " in
*" -S "*) mkdir -p "$BUILD" && : >"$BUILD/CMakeCache.txt" ;;
*" --build "*) printf '#!/bin/sh\necho "shown: $*"\n' >"$BUILD/vantoki-host"
  chmod +x "$BUILD/vantoki-host" ;;
esac
STUB
chmod +x "$work/bin/"*
failures=0
lacks() { ! grep -qE -- "$@"; }  # lacks PATTERN FILE
check() {  # check NAME CONDITION...
  name=$1
  shift
  if "$@"; then echo "ok: $name"; else echo "FAILED: $name"; failures=$((failures + 1)); fi
}
shown=$(PATH="$work/bin:$PATH" CMAKE_CALLS="$work/calls" \
  BUILD="$work/root/build" bash "$work/root/scripts/show-sample.sh")
cat "$work/calls"
check "the build runs nproc's count of jobs" \
  grep -qE -- '^--build .* --parallel 5( |$)' "$work/calls"
check "no build runs an unbounded number of jobs" \
  lacks '--parallel( -|$)|-j( |$)' "$work/calls"
check "the host shows the sample page" \
  test "$shown" = "shown: $work/root/examples/sample-news.html"
[ "$failures" -eq 0 ]
