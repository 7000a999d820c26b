#!/bin/sh
# The DLL exports exactly the four entry points under their plain names,
# with ordinals 1 to 4 in alphabetical order (objdump lists them from 0
# above the ordinal base, which must be 1), and imports no MinGW runtime
# DLL. On 32-bit x86 no entry point returns with "ret N", which would pop
# its arguments: the caller cleans the stack.
set -eu
objdump=$1
dll=$2
table=$("$objdump" -p "$dll")
exports=$(printf '%s\n' "$table" |
  sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
  grep -E '^\s*\[ *[0-9]+\]' | sed -E 's/^\s*\[ *([0-9]+)\] +/\1 /' | tr '\n' ';')
expected="0 execute;1 getversion;2 load;3 unload;"
base=$(printf '%s\n' "$table" | sed -n 's/^Ordinal Base[[:space:]]*//p')
if [ "$exports" != "$expected" ] || [ "$base" != "1" ]; then
  echo "ordinal base: $base"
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
  done
fi
echo "exports: $exports"
