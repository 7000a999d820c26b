#!/usr/bin/python3
"""Checks the README and the manual page against what the host says of its
options, in its own listing of them (vantoki-host --list-options, a hidden
option: a JSON object a line, one per record of its options table), and
against the status words of --json (host/run/output.cpp):

  - the user's documents and the manual page name every option, long
    name and short letter, but the listing's own option, which is for
    this check alone;
  - the manual page's OPTIONS section holds an item for each option that
    has a manual text, in the table's order, and no other: its tag reads
    as the option's forms, its text as the option's manual text, word for
    word (the fonts aside); every option that --help shows has one;
  - the user's documents and the manual page name every status word of
    --json;
  - the README is a front page: at most 250 lines, with the two set-up
    commands in its first 60, and a link to every document in docs/;
  - each recipe is written once and shown the same everywhere: the code
    blocks under the README's cron, systemd and newsboat headings stand
    as blocks of the manual page's EXAMPLES, those under its Windows Task
    Scheduler heading as lines of the Windows package's README; no
    example of the manual page keeps its --state at a relative path; and
    the README's timer for a web server runs as the shipped timer does.

The options and status words may be named in the README or in the user's
guide, docs/guide.md, which together are the user's documents.

The manual page may write a hyphen as \\- (roff).

    check-docs.py --host HOST [SOURCE_DIR]   check SOURCE_DIR's documents
                                             against the host HOST
    check-docs.py --host HOST --self-test    change copies of the documents
                                             and of the listing, and see
                                             the check say so

Prints each difference and exits 1 when there is one.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

OUTPUT = "host/run/output.cpp"
README = "README.md"
GUIDE = "docs/guide.md"
MANUAL = "host/cli/vantoki-host.1"
WINDOWS_README = "scripts/release/README.txt.in"
SHIPPED_TIMER = "scripts/release/systemd/system/vantoki.timer"
SHIPPED_SERVICE = "scripts/release/systemd/system/vantoki.service"
# The documents that the check reads, all copied for its self-test.
DOCUMENTS = (OUTPUT, README, GUIDE, MANUAL, WINDOWS_README, SHIPPED_TIMER,
             SHIPPED_SERVICE)
# The README's bounds as a front page, and the set-up commands that must
# stand in its first lines (.ci/run runs the second).
README_MOST_LINES = 250
SETUP_WITHIN = 60
SETUP_COMMANDS = ("    bash scripts/show-sample.sh", "    bash scripts/test.sh")
# The README's recipe headings, and where else each recipe's blocks stand.
RECIPES_IN_MANUAL = ("cron", "systemd", "newsboat")
RECIPES_IN_WINDOWS_README = ("Windows Task Scheduler",)
# The hidden option that prints the listing: for this check, not the user.
LISTING = "--list-options"


def read(root, name):
    with open(os.path.join(root, name), encoding="utf-8") as f:
        return f.read()


def listing(host):
    """The host's records of its options, as it prints them."""
    run = subprocess.run([host, LISTING], capture_output=True, text=True,
                         check=True, timeout=60)
    return [json.loads(line) for line in run.stdout.splitlines()]


def option_names(records):
    """Every option that the documents name, as a user types it: --name,
    and -x for one with a letter."""
    names = []
    for record in records:
        if "--" + record["name"] == LISTING:
            continue
        names.append("--" + record["name"])
        if record["letter"]:
            names.append("-" + record["letter"])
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


# The roff escapes that the OPTIONS section may use, and what a reader sees
# of each: a font change (nothing), a hyphen, a backslash, a character by
# its code, a zero-width mark, a space.
ESCAPE = re.compile(r"\\(f[BIRP]|-|\(rs|e|\[u([0-9A-F]{4,5})\]|&|\s|.)")


def unescaped(text):
    """A roff text as a reader sees it; ValueError for an escape that this
    check does not read."""
    def seen(match):
        escape = match.group(1)
        if escape.startswith("f") or escape == "&":
            return ""
        if escape == "-":
            return "-"
        if escape in ("(rs", "e"):
            return "\\"
        if match.group(2):
            return chr(int(match.group(2), 16))
        if escape.isspace():
            return " "
        raise ValueError("the escape \\%s" % escape)
    return ESCAPE.sub(seen, text)


def arguments(text):
    """A macro line's arguments, as roff splits them: at spaces, but within
    double quotes, where "" is a quote."""
    found = []
    for quoted, plain in re.findall(r'"((?:[^"]|"")*)"?|(\S+)', text):
        found.append(quoted.replace('""', '"') if not plain else plain)
    return found


def line_text(line):
    """A line of the OPTIONS section as a reader sees it. .B and .I join
    their arguments with spaces; the macros of two fonts (.BR, .IR, ...)
    join them as they are; a text line stands as it is. ValueError for
    another macro."""
    if not line.startswith("."):
        return unescaped(line)
    macro, _, rest = line[1:].partition(" ")
    words = arguments(rest)
    if macro in ("B", "I") and words:
        return unescaped(" ".join(words))
    if macro in ("BR", "BI", "IR", "IB", "RB", "RI"):
        return unescaped("".join(words))
    raise ValueError("the line %r" % line)


def words(text):
    return " ".join(text.split())


def manual_items(text):
    """The manual page's OPTIONS items, in order: (tag, text) each, as a
    reader sees them. ValueError when the section is missing or holds what
    this check does not read."""
    if "\n.SH OPTIONS\n" not in text:
        raise ValueError("no OPTIONS section")
    section = text.split("\n.SH OPTIONS\n", 1)[1].split("\n.SH ", 1)[0]
    lines = section.split("\n")
    if lines[0] != ".TP":
        raise ValueError("the OPTIONS section does not start with .TP")
    items = []
    for line in lines:
        if line == ".TP":
            items.append([])
        else:
            items[-1].append(line_text(line))
    if any(len(item) < 2 for item in items):
        raise ValueError("an OPTIONS item without a tag and a text")
    return [(words(item[0]), words(" ".join(item[1:]))) for item in items]


def first_difference(text, expected):
    """Where two texts' words part, with a few words of each from there."""
    ours, theirs = text.split(), expected.split()
    at = 0
    while at < min(len(ours), len(theirs)) and ours[at] == theirs[at]:
        at += 1
    return "at word %d: %r, the table's %r" % (
        at + 1, " ".join(ours[at:at + 6]), " ".join(theirs[at:at + 6]))


def manual_problems(text, records):
    """How the manual page's OPTIONS items differ from the records that
    have a manual text."""
    try:
        items = manual_items(text)
    except ValueError as error:
        return ["%s: cannot read its OPTIONS: %s" % (MANUAL, error)]
    wanted = [(record["forms"], words(record["manual"]))
              for record in records if record["manual"] is not None]
    tags = [tag for tag, _ in items]
    forms = [form for form, _ in wanted]
    problems = ["%s lacks an OPTIONS item for %s, which --help shows: the "
                "table gives it no manual text" % (MANUAL, record["forms"])
                for record in records
                if record["help"] is not None and record["manual"] is None]
    for form in forms:
        if form not in tags:
            problems.append("%s lacks the OPTIONS item %s (the table's forms)"
                            % (MANUAL, form))
    for tag in tags:
        if tag not in forms:
            problems.append("%s has the OPTIONS item %s, which no option with "
                            "a manual text has for its forms" % (MANUAL, tag))
    if not problems and tags != forms:
        problems.append("%s has its OPTIONS items in another order than the "
                        "table's: %s" % (MANUAL, "; ".join(tags)))
    texts = dict(items)
    for form, expected in wanted:
        if form in texts and texts[form] != expected:
            problems.append("%s: the OPTIONS item %s differs from the table's "
                            "manual text %s" % (
                                MANUAL, form,
                                first_difference(texts[form], expected)))
    return problems


def readme_sections(text):
    """The README's "### " sections under its "## Recipes": {heading: its
    code blocks}, each block its lines without their four spaces."""
    recipes = text.split("\n## Recipes\n", 1)
    if len(recipes) < 2:
        return {}
    body = recipes[1].split("\n## ", 1)[0]
    sections = {}
    for part in body.split("\n### ")[1:]:
        heading, _, rest = part.partition("\n")
        sections[heading.strip()] = code_blocks(rest)
    return sections


def code_blocks(text):
    """The indented code blocks of a Markdown text, each a list of its
    lines without their four spaces (blank lines within a block kept)."""
    blocks, block, blanks = [], [], 0
    for line in text.split("\n"):
        if line.startswith("    "):
            if block:
                block.extend([""] * blanks)
            block.append(line[4:])
            blanks = 0
        elif not line.strip() and block:
            blanks += 1
        else:
            if block:
                blocks.append(block)
            block, blanks = [], 0
    if block:
        blocks.append(block)
    return blocks


def manual_examples(text):
    """The .nf blocks of the manual page's EXAMPLES, each a list of lines
    as a reader sees them."""
    if "\n.SH EXAMPLES\n" not in text:
        return []
    section = text.split("\n.SH EXAMPLES\n", 1)[1].split("\n.SH ", 1)[0]
    blocks = []
    for part in section.split(".nf\n")[1:]:
        lines = part.split("\n.fi", 1)[0].split("\n")
        blocks.append([unescaped(line) for line in lines])
    return blocks


def front_page_problems(root):
    """How the README falls short of a front page: its length, where the
    set-up commands stand, the documents it does not link."""
    lines = read(root, README).split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    found = []
    if len(lines) > README_MOST_LINES:
        found.append("%s has %d lines, more than %d" % (
            README, len(lines), README_MOST_LINES))
    for command in SETUP_COMMANDS:
        if command not in lines[:SETUP_WITHIN]:
            found.append("%s lacks the set-up command %r in its first %d "
                         "lines" % (README, command.strip(), SETUP_WITHIN))
    text = "\n".join(lines)
    docs = os.path.join(root, "docs")
    for name in sorted(os.listdir(docs)) if os.path.isdir(docs) else []:
        if name.endswith(".md") and "](docs/%s" % name not in text:
            found.append("%s does not link docs/%s" % (README, name))
    return found


def relative_states(block):
    """The --state values of an example block that are relative paths."""
    found = []
    for line in block:
        for value in re.findall(r"--state[ =](\S+)", line):
            if not value.startswith(("/", "~/", "%")):
                found.append(value)
    return found


def unit_lines(lines, section):
    """A unit's lines from its [section] line to the end."""
    return lines[lines.index(section):] if section in lines else []


def recipe_problems(root):
    """How the recipes differ between the README, the manual page, the
    Windows package's README and the shipped units."""
    sections = readme_sections(read(root, README))
    examples = manual_examples(read(root, MANUAL))
    windows = [line.strip() for line in read(root, WINDOWS_README).split("\n")]
    found = []
    for heading in RECIPES_IN_MANUAL + RECIPES_IN_WINDOWS_README:
        if not sections.get(heading):
            found.append("%s lacks the recipe heading %r (under ## Recipes)"
                         % (README, heading))
    for heading in RECIPES_IN_MANUAL:
        for block in sections.get(heading, []):
            if block not in examples:
                found.append("%s's EXAMPLES lack the %s recipe's block "
                             "starting %r, as the README has it" % (
                                 MANUAL, heading, block[0]))
    for heading in RECIPES_IN_WINDOWS_README:
        for block in sections.get(heading, []):
            for line in block:
                if line.strip() and line.strip() not in windows:
                    found.append("%s lacks the %s recipe's line %r, as the "
                                 "README has it" % (WINDOWS_README, heading,
                                                    line))
    for block in examples:
        for value in relative_states(block):
            found.append("%s's EXAMPLES keep a --state at the relative path "
                         "%s" % (MANUAL, value))
    shipped = read(root, SHIPPED_TIMER).split("\n")
    timers = [block for block in sections.get("systemd", [])
              if "[Timer]" in block]
    for block in timers:
        if unit_lines(block, "[Timer]") != unit_lines(shipped, "[Timer]")[
                :len(unit_lines(block, "[Timer]"))]:
            found.append("%s: the systemd recipe's timer runs otherwise than "
                         "the shipped %s" % (README, SHIPPED_TIMER))
    service = read(root, SHIPPED_SERVICE)
    for block in sections.get("systemd", []):
        if any(line.startswith("[") for line in block):
            continue
        for path in re.findall(r"(/(?:etc|var/lib)/vantoki/\S+)",
                               "\n".join(block)):
            if path not in service:
                found.append("%s: the systemd recipe names %s, which the "
                             "shipped %s does not use" % (
                                 README, path, SHIPPED_SERVICE))
    return found


def problems_of(root, records):
    """Each difference between the documents and the records, a line each:
    "DOCUMENT lacks NAME (what)" for a name left out, and what the manual
    page's OPTIONS items say otherwise than the table; then how the README
    falls short of a front page and how the recipes differ."""
    found = []
    documents = [(README + " and " + GUIDE,
                  read(root, README) + "\n" + read(root, GUIDE), False),
                 (MANUAL, read(root, MANUAL), True)]
    names = [(name, "option") for name in option_names(records)]
    names += [(word, "--json status") for word in status_words(root)]
    for document, text, roff in documents:
        for name, what in names:
            if not mentions(text, name, roff):
                found.append("%s lacks %s (%s)" % (document, name, what))
    return (found + manual_problems(read(root, MANUAL), records) +
            front_page_problems(root) + recipe_problems(root))


def changed(root, records, document, replacements):
    """The problems found in a copy of the documents where document has
    each (old, new) of replacements made, wherever old is."""
    with tempfile.TemporaryDirectory() as scratch:
        for name in DOCUMENTS:
            os.makedirs(os.path.join(scratch, os.path.dirname(name)),
                        exist_ok=True)
            shutil.copy(os.path.join(root, name), os.path.join(scratch, name))
        for name in os.listdir(os.path.join(root, "docs")):
            shutil.copy(os.path.join(root, "docs", name),
                        os.path.join(scratch, "docs", name))
        text = read(scratch, document)
        for old, new in replacements:
            if old not in text:
                return ["self-test: %r is not in %s" % (old, document)]
            text = text.replace(old, new)
        with open(os.path.join(scratch, document), "w",
                  encoding="utf-8") as f:
            f.write(text)
        return problems_of(scratch, records)


# Changes to the documents, and the start of each line that the check must
# print for them, and nothing else.
HELP_ITEM = (".TP\n.BR \\-h \", \" \\-\\-help\n"
             "Print a summary of the options.\n")
USER_DOCUMENTS = README + " and " + GUIDE
CASES = [
    (GUIDE, [("--max-bytes", "--max-bytesX")],
     [USER_DOCUMENTS + " lacks --max-bytes (option)"]),
    (GUIDE, [("`-h`", "`-hh`")], [USER_DOCUMENTS + " lacks -h (option)"]),
    # The README as a front page.
    (README, [("## Contents\n", "## Contents\n" + "\n" * 300)],
     [README + " has "]),
    (README, [("\n    bash scripts/test.sh\n", "\n"),
              ("## Where to read more\n", "## Where to read more\n\n"
               "    bash scripts/test.sh\n")],
     [README + " lacks the set-up command 'bash scripts/test.sh' in its "
      "first 60 lines"]),
    (README, [("[docs/figures.md](docs/figures.md)", "docs/figures.md")],
     [README + " does not link docs/figures.md"]),
    # The recipes: a heading gone; the manual's systemd unit without its
    # chown (which leaves the feed's folder to root); a relative --state;
    # the Windows task, the timer and the shipped unit otherwise.
    (README, [("### newsboat\n", "### Newsboat\n")],
     [README + " lacks the recipe heading 'newsboat'"]),
    (MANUAL, [("ExecStartPre=+/bin/chown www\\-data: /var/www/html/feeds\n",
               "")],
     [MANUAL + "'s EXAMPLES lack the systemd recipe's block starting "
      "'[Unit]'"]),
    (MANUAL, [("\\-\\-state ~/.local/state/vantoki/news.json https",
               "\\-\\-state news.json https")],
     [MANUAL + "'s EXAMPLES lack the newsboat recipe's block",
      MANUAL + "'s EXAMPLES keep a --state at the relative path news.json"]),
    (README, [("/sc minute /mo 15 /tr", "/sc minute /mo 10 /tr")],
     [WINDOWS_README + " lacks the Windows Task Scheduler recipe's line"]),
    (README, [("OnCalendar=*:0/15\n", "OnCalendar=hourly\n")],
     [MANUAL + "'s EXAMPLES lack the systemd recipe's block starting "
      "'[Unit]'",
      README + ": the systemd recipe's timer runs otherwise than the "
      "shipped"]),
    (SHIPPED_SERVICE, [("--output /var/lib/vantoki/news.xml",
                        "--output /var/lib/vantoki/feed.xml")],
     [README + ": the systemd recipe names /var/lib/vantoki/news.xml, "
      "which the shipped"]),
    (MANUAL, [("bash\\-completion", "bash\\-complete")],
     [MANUAL + " lacks --bash-completion (option)"]),
    # A status word that the --json item's text names too.
    (MANUAL, [(".BR parse-failed ,", ".BR parse-failure ,")],
     [MANUAL + " lacks parse-failed (--json status)",
      MANUAL + ": the OPTIONS item --json differs from the table's manual "
      "text at word 31: 'parse-failure,"]),
    # A word of a text changed; then a font and the line breaks, which
    # change no word.
    (MANUAL, [("another run waits up to 30", "another run waits up to 20")],
     [MANUAL + ": the OPTIONS item --state FILE differs from the table's "
      "manual text at word 151: '20 seconds,"]),
    (MANUAL, [("Bound each download, connecting",
               "Bound each\n.B download,\nconnecting")], []),
    (MANUAL, [('.BI \\-\\-pages " FILE"', '.BI \\-\\-pages " FILES"')],
     [MANUAL + " lacks the OPTIONS item --pages FILE",
      MANUAL + " has the OPTIONS item --pages FILES,"]),
    (MANUAL, [(HELP_ITEM, ""),
              (".TP\n.BR \\-V ", HELP_ITEM + ".TP\n.BR \\-V ")],
     [MANUAL + " has its OPTIONS items in another order than the table's"]),
    (MANUAL, [("\n.TP\n.BR \\-q", "\n.PP\n.TP\n.BR \\-q")],
     [MANUAL + ": cannot read its OPTIONS: the line '.PP'"]),
    (MANUAL, [("FILE\"\nTrust the PEM", "FILE\"\n\\*(Tr the PEM")],
     [MANUAL + ": cannot read its OPTIONS: the escape \\*"]),
]


def self_test(host):
    """The documents as they are must pass; each change of CASES must give
    its lines and no other; the listing must read as the table's; and a
    record changed in the listing must show in what the check says, which
    thus follows the host, not a copy of its table."""
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    records = listing(host)
    failures = ["the documents as they are: %s" % line
                for line in problems_of(root, records)]
    names = option_names(records)
    if "--plugin" not in names or "-h" not in names or LISTING in names:
        failures.append("the listing read as %r" % names)
    statuses = status_words(root)
    if "headlines" not in statuses or "plugin-failed" not in statuses:
        failures.append("the status words read as %r" % statuses)
    without = [dict(record, manual=None) if record["name"] == "cacert"
               else record for record in records]
    cases = [(records,) + case for case in CASES]
    cases.append((without, README, [],
                  [MANUAL + " lacks an OPTIONS item for --cacert FILE,",
                   MANUAL + " has the OPTIONS item --cacert FILE,"]))
    for table, document, replacements, expected in cases:
        found = changed(root, table, document, replacements)
        if len(found) != len(expected) or not all(
                line.startswith(start)
                for line, start in zip(found, expected)):
            failures.append("with %r in %s: %r" % (replacements, document,
                                                    found))
    for line in failures:
        print("self-test: " + line)
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(
        description="The README and the manual page against the host.")
    parser.add_argument("--host", required=True,
                        help="the built host, whose listing is read")
    parser.add_argument("--self-test", action="store_true")
    parser.add_argument("root", nargs="?", default=os.getcwd())
    args = parser.parse_args()
    if args.self_test:
        return self_test(args.host)
    found = problems_of(args.root, listing(args.host))
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
