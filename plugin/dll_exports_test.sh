#!/bin/sh
# The DLL exports exactly the four entry points under their plain names,
# with ordinals 1 to 4 in alphabetical order, and imports no MinGW runtime
# DLL. On 32-bit x86 each entry point returns with a plain "ret" (the caller
# cleans the stack), never "ret N".
set -eu
objdump=$1
dll=$2
table=$("$objdump" -p "$dll")
exports=$(printf '%s\n' "$table" |
  sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
  grep -E '^\s*\[' | sed -E 's/^\s*\[ *([0-9]+)\] +/\1 /' | tr '\n' ';')
expected="1 execute;2 getversion;3 load;4 unload;"
if [ "$exports" != "$expected" ]; then
  echo "exports: $exports"
  echo "expected: $expected"
  exit 1
fi
if printf '%s\n' "$table" | grep -E 'DLL Name: (libgcc|libstdc|libwinpthread)' ; then
  echo "the DLL needs MinGW runtime DLLs"
  exit 1
fi
if printf '%s\n' "$table" | grep -q 'Magic.*10b'; then  # PE32: 32-bit x86
  for name in execute getversion load unload; do
    body=$("$objdump" -d "$dll" --no-show-raw-insn |
      sed -n "/<_\{0,1\}$name>:/,/^$/p")
    if [ -z "$body" ]; then echo "no code for $name"; exit 1; fi
    if printf '%s\n' "$body" | grep -Eq 'ret +\$0x'; then
      echo "$name pops its arguments (not cdecl)"; exit 1
    fi
    printf '%s\n' "$body" | grep -Eq '\sret\s*$' ||
      { echo "$name has no plain ret"; exit 1; }
  done
fi
echo "exports: $exports"
