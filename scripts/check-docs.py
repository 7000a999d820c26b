#!/usr/bin/python3
"""Checks that the README and the manual page name what the host offers:
every option of the options table (host/cli/option_table.cpp), long name and
short letter, and every status word of --json (host/run/output.cpp). The
manual page may write a hyphen as \\- (roff).

    check-docs.py [SOURCE_DIR]     check SOURCE_DIR's files
    check-docs.py --self-test      leave names out of copies and see the
                                   check say so

Prints each name a document lacks and exits 1 when one lacks any.
"""
import os
import re
import shutil
import sys
import tempfile

OPTIONS = "host/cli/option_table.cpp"
OUTPUT = "host/run/output.cpp"
README = "README.md"
MANUAL = "host/cli/vantoki-host.1"

# A row of the options table starts with its long name and its letter:
#     {"quiet", 'q', OptionKind::kFlag, nullptr,
ROW = re.compile(
    r"""^\s*\{"([a-z][a-z-]*)",\s*(0|'([A-Za-z])'),\s*OptionKind::""", re.M)


def read(root, name):
    with open(os.path.join(root, name), encoding="utf-8") as f:
        return f.read()


def option_names(root):
    """Every option of the table, as a user types it: --name, and -x for
    one with a letter."""
    names = []
    for match in ROW.finditer(read(root, OPTIONS)):
        names.append("--" + match.group(1))
        if match.group(3):
            names.append("-" + match.group(3))
    return names


def status_words(root):
    """Every status word that --json writes: the texts that statusName
    answers."""
    source = read(root, OUTPUT)
    body = source.split("statusName(ExitStatus status) {", 1)[1]
    body = body.split("\n}\n", 1)[0]
    return re.findall(r'return "([a-z-]+)";', body)


def mentions(text, word, roff):
    """Whether text names word on its own (not as a part of a longer
    option or word)."""
    hyphen = r"(?:\\-|-)" if roff else "-"
    written = hyphen.join(re.escape(part) for part in word.split("-"))
    pattern = r"(?<![\w\\-])" + written + r"(?![\w-]|\\-)"
    return re.search(pattern, text) is not None


def missing(root):
    """Each name a document lacks, as "DOCUMENT lacks NAME (what)"."""
    lacks = []
    documents = [(README, read(root, README), False),
                 (MANUAL, read(root, MANUAL), True)]
    names = [(name, "option") for name in option_names(root)]
    names += [(word, "--json status") for word in status_words(root)]
    for document, text, roff in documents:
        for name, what in names:
            if not mentions(text, name, roff):
                lacks.append("%s lacks %s (%s)" % (document, name, what))
    return lacks


def self_test():
    """Removes one name from a copy of a document at a time: the check must
    find that name missing there and nothing else; the files as they are
    must pass, and the table and status list must not read as empty."""
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    failures = []
    if missing(root):
        failures.append("the documents as they are lack names")
    options, words = option_names(root), status_words(root)
    if "--plugin" not in options or "-h" not in options:
        failures.append("the options table read as %r" % options)
    if "headlines" not in words or "plugin-failed" not in words:
        failures.append("the status words read as %r" % words)
    cases = [(README, "--max-bytes", "--max-bytesX"),
             (MANUAL, "\\-\\-plugin", "\\-\\-plug"),
             (MANUAL, "parse-failed", "parse-failure"),
             (README, "`-h`", "`-hh`")]
    for document, word, replacement in cases:
        with tempfile.TemporaryDirectory() as scratch:
            for name in (OPTIONS, OUTPUT, README, MANUAL):
                os.makedirs(os.path.join(scratch, os.path.dirname(name)),
                            exist_ok=True)
                shutil.copy(os.path.join(root, name),
                            os.path.join(scratch, name))
            text = read(scratch, document).replace(word, replacement)
            with open(os.path.join(scratch, document), "w",
                      encoding="utf-8") as f:
                f.write(text)
            found = missing(scratch)
        name = word.strip("`").replace("\\-", "-")
        if not found or not all(document in line and " " + name + " " in line
                                for line in found):
            failures.append("without %s in %s: %r" % (word, document, found))
    for line in failures:
        print("self-test: " + line)
    return 1 if failures else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    root = sys.argv[1] if len(sys.argv) > 1 else os.getcwd()
    lacks = missing(root)
    for line in lacks:
        print(line)
    return 1 if lacks else 0


if __name__ == "__main__":
    sys.exit(main())
