#!/bin/sh
# The DLL is built for the expected machine, exports exactly the four entry
# points under their plain names, with ordinals 1 to 4 in alphabetical
# order (objdump lists them from 0 above the ordinal base, which must be 1),
# and imports from system DLLs only (KERNEL32 and the C runtime, msvcrt).
# On 32-bit x86 no entry point returns with "ret N", which would pop its
# arguments: the caller cleans the stack.
#   dll_exports_test.sh OBJDUMP DLL FORMAT   (FORMAT: pei-i386, pei-x86-64)
set -eu
objdump=$1
dll=$2
format=$3
if ! "$objdump" -f "$dll" | grep -q "file format $format\$"; then
  "$objdump" -f "$dll"
  echo "expected file format $format"
  exit 1
fi
table=$("$objdump" -p "$dll")
exports=$(printf '%s\n' "$table" |
  sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
  grep -E '^[[:space:]]*\[ *[0-9]+\]' |
  sed -E 's/^[[:space:]]*\[ *([0-9]+)\] +/\1 /' | tr '\n' ';')
expected="0 execute;1 getversion;2 load;3 unload;"
base=$(printf '%s\n' "$table" | sed -n 's/^Ordinal Base[[:space:]]*//p')
imports=$(printf '%s\n' "$table" | sed -n 's/^[[:space:]]*DLL Name: //p' |
  tr '[:upper:]' '[:lower:]' | sort | tr '\n' ' ')
if [ "$exports" != "$expected" ] || [ "$base" != "1" ]; then
  echo "ordinal base: $base"
  echo "$format; exports: $exports; imports: $imports"
  echo "expected: $expected"
  exit 1
fi
if [ "$imports" != "kernel32.dll msvcrt.dll " ]; then
  echo "imports: $imports(expected kernel32.dll msvcrt.dll)"
  exit 1
fi
if printf '%s\n' "$table" | grep -q 'Magic.*10b'; then  # PE32: 32-bit x86
  for name in execute getversion load unload; do
    body=$("$objdump" -d "$dll" --no-show-raw-insn |
      sed -n "/<_\{0,1\}$name>:/,/^$/p")
    if [ -z "$body" ]; then echo "no code for $name"; exit 1; fi
    if printf '%s\n' "$body" | grep -Eq 'ret +[$]0x'; then
      echo "$name pops its arguments (not cdecl)"; exit 1
    fi
  done
fi
echo "$format; exports: $exports; imports: $imports"
