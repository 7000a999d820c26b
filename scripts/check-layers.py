#!/usr/bin/python3
"""Checks that includes go one way: platform -> stream -> text -> headline
-> plugin -> host, so that the plug-in (everything below host/) never
reaches the host's code, and the host's system services (host/system/)
use nothing of the host above them. Tests (*_test.cpp), testing/, fuzz/ and
bench/ sit above everything.

    check-layers.py [SOURCE_DIR]

Prints each include that goes the wrong way and exits 1 when there is one.
"""
import os
import re
import subprocess
import sys

LAYERS = ["platform", "stream", "text", "headline", "plugin", "host/system",
          "host"]
ABOVE = ("testing/", "fuzz/", "bench/")


def layer(path):
    """The index of the layer a file or an include belongs to; None for a
    file above every layer, or an include of a generated or outside header."""
    for index in range(len(LAYERS) - 1, -1, -1):
        if path.startswith(LAYERS[index] + "/"):
            return index
    return None


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.getcwd()
    files = subprocess.run(["git", "-C", root, "ls-files", "*.cpp", "*.h"],
                           capture_output=True, text=True,
                           check=True).stdout.split()
    include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
    wrong = []
    for name in files:
        if name.startswith(ABOVE) or name.endswith("_test.cpp"):
            continue
        own = layer(name)
        if own is None:
            continue
        with open(os.path.join(root, name), encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                match = include.match(line)
                if not match:
                    continue
                target = layer(match.group(1))
                if target is not None and target > own:
                    wrong.append("%s:%d includes %s" % (name, number,
                                                        match.group(1)))
    for line in wrong:
        print(line)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
