#!/usr/bin/python3
"""Checks that includes go one way, from the floor up:

    platform -> stream -> text -> headline -> plugin        (the plug-in)
    -> host/system -> host -> host/protocol -> host/page
    -> host/web -> host/follow -> host/run -> host/cli      (the host)

so that the plug-in never reaches the host's code, the host's system
services (host/system/) use nothing of the host above them, and each of the
host's rooms uses only the rooms below it (host/ itself holds what every
room uses). A file's floor is the longest folder of this list that its path
starts with. Tests (*_test.cpp), testing/, fuzz/ and bench/ sit above
everything.

    check-layers.py [SOURCE_DIR]     check the tracked files of SOURCE_DIR
    check-layers.py --self-test      plant wrong includes and see them refused

Prints each include that goes the wrong way and exits 1 when there is one.
"""
import os
import re
import subprocess
import sys
import tempfile

LAYERS = ["platform", "stream", "text", "headline", "plugin", "host/system",
          "host", "host/protocol", "host/page", "host/web", "host/follow",
          "host/run", "host/cli"]
ABOVE = ("testing/", "fuzz/", "bench/")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer(path):
    """The index of the floor a file or an include belongs to (the longest
    folder of LAYERS that holds it); None for a file above every floor, or
    an include of a generated or outside header."""
    best = None
    for index, folder in enumerate(LAYERS):
        if path.startswith(folder + "/"):
            if best is None or len(folder) > len(LAYERS[best]):
                best = index
    return best


def wrong_includes(root, names):
    """Every include of the files names (relative to root) that reaches a
    floor above the file's own, as "file:line includes header"."""
    wrong = []
    for name in names:
        if name.startswith(ABOVE) or name.endswith("_test.cpp"):
            continue
        own = layer(name)
        if own is None:
            continue
        with open(os.path.join(root, name), encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = layer(match.group(1))
                if target is not None and target > own:
                    wrong.append("%s:%d includes %s" % (name, number,
                                                        match.group(1)))
    return wrong


def tracked_sources(root):
    return subprocess.run(["git", "-C", root, "ls-files", "*.cpp", "*.h"],
                          capture_output=True, text=True,
                          check=True).stdout.split()


def self_test():
    """Plants wrong includes in a scratch tree, one per floor that the
    first version of this check let through, and right ones beside them:
    the check must refuse exactly the wrong ones."""
    cases = [
        # (file, include, refused)
        ("host/system/sha1.h", "host/run/rounds.h", True),
        ("host/system/sha1.h", "host/exit_status.h", True),
        ("host/exit_status.h", "host/page/page_scan.h", True),
        ("host/page/page_scan.h", "host/follow/state_file.h", True),
        ("host/web/download.h", "host/cli/options.h", True),
        ("host/run/rounds.h", "host/cli/options.h", True),
        ("plugin/exports.h", "host/system/sha1.h", True),
        ("host/follow/state_file.h", "host/web/validators.h", False),
        ("host/cli/options.h", "host/run/output.h", False),
        ("host/page/page_scan.h", "host/system/paths.h", False),
        ("host/web/download_test.cpp", "host/cli/options.h", False),
    ]
    failures = 0
    for name, header, refused in cases:
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, os.path.dirname(name)))
            with open(os.path.join(root, name), "w", encoding="utf-8") as f:
                f.write('#include <string>\n#include "%s"\n' % header)
            found = wrong_includes(root, [name]) != []
        if found != refused:
            failures += 1
            print("self-test: %s including %s was %s" % (
                name, header, "let through" if refused else "refused"))
    return 1 if failures else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    root = sys.argv[1] if len(sys.argv) > 1 else os.getcwd()
    wrong = wrong_includes(root, tracked_sources(root))
    for line in wrong:
        print(line)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
