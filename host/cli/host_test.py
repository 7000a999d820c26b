#!/usr/bin/python3
"""vantoki-host end to end on page files: the sample page, both messages,
--raw, several pages, the settings file and --settings, Shift_JIS paths,
the versions, plug-ins that cannot be used, the command line in all its
forms, the notes on why a page gave no headline, and failed writes to
standard output.

    host_test.py --host HOST --source DIR --version VERSION
                 [--system-folder DIR] [--emulator RUNNER]
                 [--wrapper SCRIPT [--wrapper-error N]] [unittest arguments]

With --emulator (scripts/wine-run.sh) the host is a Windows build run under
Wine, and the cases speak Windows paths where the host hands a path on.
With --wrapper every run of the host goes through a checker (valgrind
memcheck), and a run in which it finds an error fails the case.
"""
import ctypes
import fcntl
import html
import json
import os
import pty
import re
import resource
import shlex
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "testing"))
from host_runner import run_cases, test_main, unstamped  # noqa: E402

ARGS = None
RUNNER = None

NEWS = "<!-- ニュースここから -->"
START = "<!-- 記事ヘッダここから -->"
END = "<!-- 記事ヘッダここまで -->"
NOT_FOUND = "ダウンロードしたはずのファイルが見つからないにゅ．．．"
PARSE_FAILED = "解析に失敗したみたい．．．"


def sjis(text):
    return text.encode("cp932")


# What a terminal takes for a control: a C0 byte other than TAB and LF, DEL,
# and a C1 control in UTF-8. (A Windows build ends its lines with CR LF.)
CONTROLS = re.compile(rb"[\x00-\x08\x0b-\x1f\x7f]|\xc2[\x80-\x9f]")


def controls_in(data):
    return CONTROLS.findall(data.replace(b"\r\n", b"\n"))


class HostCase(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="vantoki-host-test.")
        self.addCleanup(shutil.rmtree, self.work, True)
        examples = os.path.join(ARGS.source, "examples")
        self.sample = os.path.join(examples, "sample-news.html")
        with open(os.path.join(examples, "sample-news.expected.txt"),
                  encoding="utf-8") as f:
            self.expected = f.read()
        self.failures_before = len(RUNNER.checker_failures)

    def tearDown(self):
        self.assertEqual([], RUNNER.checker_failures[self.failures_before:],
                         "the checker found errors in these runs")

    def host(self, *args, **kwargs):
        kwargs.setdefault("cwd", self.work)
        return RUNNER.run(list(args), **kwargs)

    def file(self, name, data):
        path = os.path.join(self.work, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data if isinstance(data, bytes) else sjis(data))
        return path

    def folder(self, name, settings=None):
        """A folder for --dir, with a vantoki.dat when settings is given;
        answers its path as the host takes it."""
        path = os.path.join(self.work, name)
        os.makedirs(path, exist_ok=True)
        if settings is not None:
            self.file(os.path.join(name, "vantoki.dat"), settings)
        return RUNNER.windows_path(path)

    def plugin(self):
        """The plug-in beside the host, as the host takes a path."""
        return RUNNER.windows_path(os.path.join(
            os.path.dirname(ARGS.host),
            "vantoki.dll" if ARGS.emulator else "vantoki.so"))

    def headlines(self, run):
        return [line for line in run.out.splitlines() if line.startswith("■")]


class Answers(HostCase):
    def test_the_sample_page(self):
        run = self.host(self.sample)
        self.assertEqual(0, run.status, run.err)
        self.assertEqual(self.expected, run.out)
        self.assertEqual("", run.err)

    def test_raw_gives_the_plugins_exact_bytes(self):
        run = self.host("--raw", self.sample)
        # The text output is the plug-in's lines with their references
        # decoded and their last blank dropped; --raw keeps both.
        lines = run.raw.split(b"\r\n")
        self.assertEqual(b"", lines.pop())
        shown = "".join(html.unescape(line.decode("cp932")).rstrip(" ") +
                        "\n" for line in lines)
        self.assertEqual(self.expected, shown)
        self.assertIn(b"&quot;", run.raw)
        self.assertIn(b"&amp;", run.raw)
        self.assertTrue(lines[0].endswith(b" "), lines[0])

    def test_a_missing_page_file(self):
        run = self.host(os.path.join(self.work, "missing.html"))
        self.assertEqual(1, run.status)
        self.assertEqual(NOT_FOUND + "\n", run.out)
        self.assertIn("could not open the page file", run.err)
        self.assertIn("could not open the page file: No such file or "
                      "directory", run.err, "the system's reason")

    def test_a_missing_page_named_like_a_url_gets_a_hint(self):
        """A page file that does not exist but reads like a web address
        without its scheme gets a second note: the URL it likely meant. A
        file's path gets none, nor does a file of such a name that is
        there."""
        os.makedirs(os.path.join(self.work, "pages"))
        cases = [
            ("127.0.0.1:8080/news.html", "http://127.0.0.1:8080/news.html"),
            ("example.jp/news", "http://example.jp/news"),
            ("pages/missing.html", None),
            ("missing.html", None),
        ]
        for page, meant in cases:
            run = self.host(page)
            self.assertEqual(1, run.status, (page, run.err))
            lines = run.err.splitlines()
            self.assertTrue(lines[0].startswith(
                "vantoki-host: %s: the plug-in could not open the page file"
                % page), (page, run.err))
            hints = ["vantoki-host: %s: a URL needs http:// or https:// "
                     "before it: %s" % (page, meant)] if meant else []
            self.assertEqual(hints, lines[1:], page)
        self.file("example.jp/news", "<html>no news</html>")
        run = self.host("example.jp/news")
        self.assertEqual(2, run.status, run.err)
        self.assertNotIn("http://", run.err)

    def test_standard_input_that_cannot_be_saved(self):
        # Wine gives the host its own temp folder, whatever TMPDIR says;
        # valgrind needs TMPDIR for itself.
        if ARGS.emulator or ARGS.wrapper:
            self.skipTest("TMPDIR does not reach the host alone")
        env = dict(os.environ, TMPDIR=os.path.join(self.work, "missing"))
        with open(self.sample, "rb") as f:
            sample = f.read()
        for page in ("-", "http://127.0.0.1:9/"):
            run = self.host(page, env=env, stdin=sample)
            self.assertEqual(5, run.status, (page, run.err))
            self.assertEqual("", run.out, page)
            self.assertEqual(
                ["vantoki-host: %s: cannot save the page for the plug-in: "
                 "cannot create a temporary file in %s: No such file or "
                 "directory" % (page, env["TMPDIR"])],
                run.err.splitlines(), page)
            self.assertNotIn("download", run.err, page)
        run = self.host("--json", "-", env=env, stdin=sample)
        self.assertEqual("save-failed", json.loads(run.out)["status"])

    def test_standard_input_that_cannot_be_read(self):
        # A folder for standard input: every read fails.
        if ARGS.emulator:
            self.skipTest("a POSIX descriptor of a folder")
        folder = os.open(self.work, os.O_RDONLY)
        self.addCleanup(os.close, folder)
        process = subprocess.run(RUNNER.command(["-"]), cwd=self.work,
                                 stdin=folder, capture_output=True,
                                 timeout=120)
        self.assertEqual(5, process.returncode, process.stderr)
        self.assertEqual(b"", process.stdout)
        self.assertEqual([b"vantoki-host: -: cannot save the page for the "
                          b"plug-in: cannot read standard input: Is a "
                          b"directory"], process.stderr.splitlines())

    def test_a_page_without_the_news_start(self):
        page = self.file("plain.html", "<html><body>no news here</body>\r\n")
        run = self.host(page)
        self.assertEqual(2, run.status)
        lines = run.out.splitlines()
        self.assertEqual([PARSE_FAILED, "プラグインの作者に連絡してみたら？"],
                         lines[:2])
        self.assertTrue(lines[2].startswith("→ ") and len(lines[2]) > 2)
        self.assertIn("found no headline", run.err)

    def test_several_pages_headings_and_the_highest_status(self):
        plain = self.file("plain.html", "<html>no news</html>")
        for args in ([], ["--raw"]):
            run = self.host(*(args + [self.sample, plain]))
            self.assertEqual(2, run.status)
            self.assertEqual(["==> %s <==" % self.sample,
                              "==> %s <==" % plain],
                             [l for l in run.out.splitlines()
                              if l.startswith("==>")], args)
            text = run.raw.decode("cp932") if args else run.out
            self.assertEqual(8, text.count("■"), args)

    def test_the_versions(self):
        for flag in ("--version", "-V"):
            run = self.host(flag)
            self.assertEqual(0, run.status, run.err)
            self.assertEqual("vantoki-host %s\nHEADLINE/1.0\n" % ARGS.version,
                             run.out)

    def test_the_hosts_version_also_without_a_plugin(self):
        missing = os.path.join(self.work, "no-such-plugin")
        for args in (["-V", "--plugin", missing],
                     ["--plugin", missing, "--version", "--settings"]):
            run = self.host(*args)
            self.assertEqual(3, run.status, args)
            self.assertEqual("vantoki-host %s\n" % ARGS.version, run.out, args)
            self.assertIn("cannot load the plug-in", run.err, args)


class TerminalSafety(HostCase):
    # What a hostile page puts in a headline: a new window title (OSC), a
    # cleared screen and a moved cursor (CSI), a hidden hyperlink, a device
    # control string (DCS), BEL, BS, VT, FF, DEL, and byte 0x80, which
    # Windows' code page 932 reads as the C1 control U+0080.
    HOSTILE = (b"\x1b]0;pwned\x07\x1b[2J\x1b[1;1H\x08\x08\x7f"
               b"\x1b]8;;http://evil/\x1b\\link\x1b]8;;\x1b\\"
               b"\x1bP1$r\x1b\\\x0b\x0c\x80end")

    def hostile_page(self, name="hostile.html"):
        return self.file(name, sjis(NEWS + START) + self.HOSTILE +
                         sjis(END + START + "普通の見出し" + END))

    def test_a_headline_reaches_the_terminal_without_controls(self):
        page = self.hostile_page()
        run = self.host(page)
        self.assertEqual(0, run.status, run.err)
        self.assertEqual([], controls_in(run.raw))
        self.assertEqual([], controls_in(run.raw_err))
        first, second = run.out.splitlines()
        self.assertTrue(first.startswith(
            "■^[]0;pwned^G^[[2J^[[1;1H^H^H^?^[]8;;http://evil/^[\\link"
            "^[]8;;^[\\^[P1$r^[\\^K^L"), first)
        self.assertTrue(first.endswith("<U+0080>end" if ARGS.emulator
                                       else "\ufffdend"), first)
        self.assertEqual("■普通の見出し", second)
        # JSON escapes by its own rules: the text itself is unchanged.
        run = self.host("--json", page)
        self.assertEqual(0, run.status, run.err)
        headline = json.loads(run.out)["headlines"][0]
        self.assertTrue(headline.startswith("\x1b]0;pwned\x07\x1b[2J"))
        # --raw is for pipes and files: the plug-in's bytes, exactly.
        run = self.host("--raw", page)
        self.assertIn(self.HOSTILE, run.raw)

    def test_raw_output_is_refused_on_a_terminal(self):
        if ARGS.emulator:
            self.skipTest("a POSIX terminal")
        controller, terminal = pty.openpty()
        try:
            run = self.host("--raw", self.hostile_page(), stdout=terminal)
            os.close(terminal)
            terminal = None
            shown = b""
            while True:
                try:
                    data = os.read(controller, 4096)
                except OSError:  # the terminal's other end is closed
                    break
                if not data:
                    break
                shown += data
        finally:
            if terminal is not None:
                os.close(terminal)
            os.close(controller)
        self.assertEqual(64, run.status)
        self.assertIn("not to a terminal", run.err)
        self.assertEqual(b"", shown)

    def test_a_page_name_reaches_the_terminal_without_controls(self):
        if ARGS.emulator:
            self.skipTest("Windows file names hold no controls")
        page = self.file("news\x1b[2J\x07.html", "<html>no news</html>")
        missing = os.path.join(self.work, "gone\x1b]0;pwned\x07.html")
        run = self.host(page, missing)
        self.assertEqual(2, run.status)
        self.assertEqual([], controls_in(run.raw))
        self.assertEqual([], controls_in(run.raw_err))
        self.assertIn("==> %s/news^[[2J^G.html <==" % self.work, run.out)
        self.assertIn("vantoki-host: %s/gone^[]0;pwned^G.html: the plug-in "
                      "could not open" % self.work, run.err)


    def test_json_escapes_what_a_reader_of_lines_would_split_at(self):
        # DEL, a C1 control and the line and paragraph separators in a
        # page's name: JSON allows them raw, a reader of lines may not.
        if ARGS.emulator:
            self.skipTest("Windows file names hold no controls")
        missing = os.path.join(self.work, "a\x7f\u0085\u2028\u2029.html")
        run = self.host("--json", missing)
        self.assertEqual(1, run.status, run.err)
        self.assertEqual(1, len(run.raw.splitlines()), run.raw)
        for raw in (b"\x7f", "\u0085".encode(), "\u2028".encode(),
                    "\u2029".encode()):
            self.assertNotIn(raw, run.raw)
        self.assertIn(b"a\\u007f\\u0085\\u2028\\u2029.html", run.raw)
        self.assertEqual(missing, json.loads(run.out)["page"])

class Settings(HostCase):
    def test_the_settings_file_in_the_directory_given_to_load(self):
        separator = "\\" if ARGS.emulator else "/"
        three = self.folder("three", "headlines=3\r\n")
        first3 = "".join(self.expected.splitlines(True)[:3])
        cases = [
            (["--dir", three], 3),
            (["--dir", three + separator], 3),  # ends in a separator
            (["--dir", self.folder("none")], 8),
            (["--dir", RUNNER.windows_path(os.path.join(ARGS.source,
                                                        "examples"))], 12),
        ]
        for args, count in cases:
            run = self.host(*(args + [self.sample]))
            self.assertEqual(count, len(self.headlines(run)), args)
            if count == 3:
                self.assertEqual(first3, run.out, args)
            else:
                self.assertEqual(self.expected.splitlines()[:8],
                                 run.out.splitlines()[:8], args)

    def test_a_byte_order_mark_before_the_setting(self):
        folder = self.folder("bom", b"\xef\xbb\xbfheadlines=3\r\n")
        run = self.host("--dir", folder, "--settings")
        self.assertIn("headlines: 3 (", run.out)
        run = self.host("--dir", folder, self.sample)
        self.assertEqual(3, len(self.headlines(run)))

    def test_settings_reports_the_file_and_its_count(self):
        cases = [
            (None, "no", "headlines: 8 (the built-in count: no file)", []),
            ("headlines=3\r\n", "yes", "headlines: 3 (", []),
            ("; comment\r\nheadlines=0\r\n", "yes", "headlines: 1 (", []),
            ("a=1\r\n", "yes", "headlines: 8 (the built-in count: the file "
             "has no", []),
            (" headlines = 3\r\n", "yes", "headlines: 8 (", [1]),
            ("Headlines=3\r\n", "yes", "headlines: 8 (", [1]),
            ("HEADLINES\t=3\r\nheadlines=4\r\n", "yes", "headlines: 4 (", [1]),
            ("; headlines = 3\r\n#Headlines=3\r\n", "yes", "headlines: 8 (", []),
            (b"\xef\xbb\xbf Headlines=3\r\n", "yes", "headlines: 8 (", [1]),
        ]
        for n, (settings, present, count, warned) in enumerate(cases):
            folder = self.folder("case%d" % n, settings)
            run = self.host("--settings", "--dir", folder)
            self.assertEqual(0, run.status, run.err)
            lines = run.out.splitlines()
            separator = "\\" if ARGS.emulator else "/"
            self.assertEqual("settings file: " + folder + separator +
                             "vantoki.dat", lines[0], settings)
            self.assertEqual("folder: given with --dir", lines[1], settings)
            self.assertEqual("present: " + present, lines[2], settings)
            self.assertTrue(lines[3].startswith(count), (settings, lines[3]))
            self.assertEqual(["warning: line %d: " % l for l in warned],
                             [line[:len("warning: line 1: ")]
                              for line in lines[4:]], settings)

    def test_the_folder_handed_to_load(self):
        # --dir; else $XDG_CONFIG_HOME/vantoki, by default ~/.config/vantoki,
        # when it holds vantoki.dat; else the plug-in's folder. An empty or
        # relative XDG_CONFIG_HOME is ignored.
        if ARGS.emulator:
            self.skipTest("a Windows host hands load the plug-in's folder")
        plugin_folder = self.folder("plugin", "headlines=5\r\n")
        plugin = os.path.join(plugin_folder, "vantoki.so")
        shutil.copyfile(os.path.join(os.path.dirname(ARGS.host),
                                     "vantoki.so"), plugin)
        config = self.folder("config")
        self.folder(os.path.join("config", "vantoki"), "headlines=3\r\n")
        home = self.work + "/home"
        self.folder(os.path.join("home", ".config", "vantoki"),
                    "headlines=2\r\n")
        empty = self.folder("empty")
        four = self.folder("four", "headlines=4\r\n")
        user = "the user's settings folder, which holds vantoki.dat"
        cases = [
            # (XDG_CONFIG_HOME, HOME, --dir, count, the folder line)
            (config, home, None, 3, user),
            (config, home, four, 4, "given with --dir"),
            (empty, home, None, 5, "the plug-in's folder (%s/vantoki and "
             "%s hold no vantoki.dat)" % (empty, ARGS.system_folder)),
            ("", home, None, 2, user),
            ("config", home, None, 2, user),
            (None, home, None, 2, user),
            (None, None, None, 5, "the plug-in's folder (%s holds no "
             "vantoki.dat)" % ARGS.system_folder),
        ]
        for xdg, home_value, folder, count, line in cases:
            env = dict(os.environ)
            for name, value in (("XDG_CONFIG_HOME", xdg), ("HOME", home_value)):
                env.pop(name, None)
                if value is not None:
                    env[name] = value
            args = ["--plugin", plugin]
            if folder:
                args += ["--dir", folder]
            case = (xdg, home_value, folder)
            run = self.host(*(args + [self.sample]), env=env)
            self.assertEqual(count, len(self.headlines(run)), case)
            run = self.host(*(args + ["--settings"]), env=env)
            self.assertEqual(0, run.status, (case, run.err))
            self.assertEqual("folder: " + line, run.out.splitlines()[1], case)

    def test_a_settings_file_that_is_not_a_plain_file_is_refused(self):
        # load would read a device without end, or wait for a FIFO's writer,
        # and nothing cuts it short: the host refuses such a file at once,
        # whether --dir or the user's settings folder holds it, and opens
        # nothing of it.
        if ARGS.emulator:
            self.skipTest("devices and FIFOs at a file's name are POSIX's")
        zero = self.folder("zero")
        os.symlink("/dev/zero", os.path.join(zero, "vantoki.dat"))
        fifo = self.folder("fifo")
        os.mkfifo(os.path.join(fifo, "vantoki.dat"))
        config = self.folder("config")
        os.mkdir(os.path.join(config, "vantoki"))
        os.mkfifo(os.path.join(config, "vantoki", "vantoki.dat"))
        env = dict(os.environ, XDG_CONFIG_HOME=config)
        cases = [(zero, ["--dir", zero], None), (fifo, ["--dir", fifo], None),
                 (os.path.join(config, "vantoki"), [], env)]
        for folder, args, case_env in cases:
            # The host's version comes first, whatever the plug-in's load.
            for last, out in (([self.sample], ""), (["--settings"], ""),
                              (["--version"], "vantoki-host %s\n" %
                               ARGS.version)):
                run = self.host(*(args + last), env=case_env, timeout=60)
                self.assertEqual((3, out), (run.status, run.out),
                                 (args, last))
                self.assertEqual(
                    ["vantoki-host: the settings file %s/vantoki.dat is not a "
                     "plain file (a device, a FIFO or a socket), which the "
                     "plug-in's load would read without end: make it a plain "
                     "file, or name another folder with --dir" % folder],
                    run.err.splitlines()[-1:], (args, last))

    def test_the_machines_system_settings_change_no_result(self):
        # The tests' host has a system settings folder inside its build
        # tree, which nothing makes: the machine's /etc/vantoki (an
        # installed package's vantoki.dat, or one that a removal left)
        # changes no case. Shown in a mount namespace of the case's own,
        # where /etc/vantoki holds a vantoki.dat with another count for the
        # runs inside alone; the same file in the host's own system folder
        # does change them, so the planted file is seen where it stands.
        if ARGS.emulator:
            self.skipTest("Windows has no system settings folder")
        build = os.path.dirname(ARGS.host)
        self.assertNotEqual("/etc/vantoki", ARGS.system_folder)
        self.assertEqual(build, os.path.commonpath([build, ARGS.system_folder]))
        self.assertFalse(os.path.exists(ARGS.system_folder))
        run = self.host("--settings")
        self.assertEqual("folder: the plug-in's folder (%s/vantoki and %s "
                         "hold no vantoki.dat)" % (
                             os.environ["XDG_CONFIG_HOME"], ARGS.system_folder),
                         run.out.splitlines()[1])
        if not self.planting_works():
            self.skipTest("no mount namespace of a user's own here "
                          "(unshare --user --mount, overlayfs)")
        cases = [[self.sample], ["--raw", self.sample], ["--settings"]]
        for args in cases:
            plain = self.host(*args)
            self.assertEqual(0, plain.status, plain.err)
            planted = self.planted("/etc/vantoki", args)
            self.assertEqual((plain.status, plain.out, plain.err),
                             (planted.status, planted.out, planted.err), args)
        self.assertEqual(8, len(self.headlines(self.host(self.sample))))
        run = self.planted(ARGS.system_folder, [self.sample])
        self.assertEqual((0, 3), (run.status, len(self.headlines(run))),
                         run.err)
        run = self.planted(ARGS.system_folder, ["--settings"])
        self.assertEqual(["folder: the system's settings folder, which holds "
                          "vantoki.dat", "present: yes",
                          'headlines: 3 (from the file\'s "headlines" line)'],
                         run.out.splitlines()[1:4], run.err)

    # In a new user and mount namespace: a tmpfs at $1, an overlay at $2
    # (the planted folder's nearest folder that exists) whose upper layer
    # holds vantoki.dat at $3 (the planted folder, relative to $2), then the
    # command.
    PLANT = ('mount -t tmpfs none "$1" && mkdir -p "$1/upper/$3" "$1/work" && '
             'printf "headlines=3\\n" >"$1/upper/$3/vantoki.dat" && '
             'mount -t overlay overlay -o "lowerdir=$2,upperdir=$1/upper,'
             'workdir=$1/work" "$2" && shift 3 && exec "$@"')

    def planted(self, folder, args):
        """The host run with args where folder holds a vantoki.dat with
        headlines=3, seen by this run alone."""
        lower = folder
        while not os.path.isdir(lower):
            lower = os.path.dirname(lower)
        return self.host(*args, prefix=[
            "unshare", "--user", "--map-root-user", "--mount", "sh", "-c",
            self.PLANT, "sh", tempfile.mkdtemp(dir=self.work), lower,
            os.path.relpath(folder, lower)])

    def planting_works(self):
        probe = ["unshare", "--user", "--map-root-user", "--mount", "sh",
                 "-c", self.PLANT, "sh", tempfile.mkdtemp(dir=self.work),
                 "/etc", "vantoki", "cat", "/etc/vantoki/vantoki.dat"]
        try:
            run = subprocess.run(probe, capture_output=True, timeout=60)
        except OSError:
            return False
        return run.returncode == 0 and run.stdout == b"headlines=3\n"

    def test_help_names_the_systems_default_settings_folder(self):
        # Windows has no user's settings folder: its help names none.
        run = self.host("--help")
        self.assertEqual(0, run.status, run.err)
        # The help's words, wherever the column's width wraps them.
        words = " ".join(run.out.split())
        self.assertEqual(not ARGS.emulator, "the user's settings" in words)
        if ARGS.emulator:
            self.assertIn("(default: the plug-in's folder)", words)

    def test_the_plugin_beside_the_host_then_where_installs_put_it(self):
        if ARGS.emulator:
            self.skipTest("a Windows host looks beside itself alone")
        bin_folder = self.folder("bin")
        shutil.copy(ARGS.host, bin_folder)
        host = os.path.join(bin_folder, os.path.basename(ARGS.host))
        plugin = os.path.join(os.path.dirname(ARGS.host), "vantoki.so")
        installed = self.folder(os.path.join("lib", "vantoki"))
        for place in (installed, bin_folder):
            shutil.copy(plugin, place)
            run = subprocess.run([host, "--settings"], capture_output=True,
                                 text=True, cwd=self.work)
            self.assertEqual(0, run.returncode, run.stderr)
            self.assertEqual("settings file: %s/vantoki.dat" % place,
                             run.stdout.splitlines()[0], place)
            run = subprocess.run([host, self.sample], capture_output=True,
                                 text=True, cwd=self.work)
            self.assertEqual(0, run.returncode, run.stderr)
            self.assertEqual(self.expected, run.stdout)

    def test_shift_jis_paths(self):
        # "表示ソフト": "表" is 0x95 0x5C and "ソ" 0x83 0x5C, trail bytes that
        # are "\" in ASCII. A POSIX host hands the bytes over as they are;
        # under Wine a Japanese code page turns the UTF-8 name on disk into
        # Shift_JIS for the host and the plug-in.
        name = "表示ソフト"
        if ARGS.emulator:
            folder = os.path.join(self.work, name)
            env = dict(os.environ, VANTOKI_WINE_LOCALE="ja")
        else:
            folder = os.path.join(self.work.encode(), sjis(name))
            env = None
        os.makedirs(folder)
        join = os.path.join
        page = join(folder, (name if ARGS.emulator else sjis(name)) +
                    (".html" if ARGS.emulator else b".html"))
        shutil.copyfile(self.sample, page)
        with open(join(folder, "vantoki.dat" if ARGS.emulator else
                       b"vantoki.dat"), "wb") as f:
            f.write(b"headlines=2\r\n")
        host_page = RUNNER.windows_path(page)
        run = self.host(host_page, env=env)
        self.assertEqual(0, run.status, run.err)
        self.assertEqual(self.expected, run.out)
        run = self.host("--dir", RUNNER.windows_path(folder), host_page,
                        env=env)
        self.assertEqual(2, len(self.headlines(run)))


class PluginLoading(HostCase):
    def test_a_plugin_that_cannot_be_loaded_or_lacks_the_exports(self):
        run = self.host("--plugin", os.path.join(self.work, "no-such-plugin"),
                        self.sample)
        self.assertEqual(3, run.status)
        self.assertIn("cannot load the plug-in", run.err)
        if ARGS.emulator:
            other = "C:\\windows\\system32\\kernel32.dll"
        else:
            # The C library that the host itself runs with: a library of
            # its own kind that loads (the first libm.so.6 that ldconfig
            # lists may be of another, an x32 one, say).
            other = subprocess.run(
                ["ldd", ARGS.host], check=True, capture_output=True,
                text=True).stdout
            other = [line.split()[2] for line in other.splitlines()
                     if line.split()[:2] == ["libc.so.6", "=>"]][0]
        run = self.host("--plugin", other, self.sample)
        self.assertEqual(3, run.status)
        self.assertIn("lacks the export", run.err)

    def test_a_bare_plugin_name_is_a_file_in_the_current_folder(self):
        plugin = os.path.join(os.path.dirname(ARGS.host),
                              "vantoki.dll" if ARGS.emulator else "vantoki.so")
        copy = "copy.dll" if ARGS.emulator else "copy.so"
        shutil.copyfile(plugin, os.path.join(self.work, copy))
        self.file("vantoki.dat", "headlines=2\r\n")
        run = self.host("--plugin", copy, self.sample)
        self.assertEqual(0, run.status, run.err)
        self.assertEqual(2, len(self.headlines(run)),
                         "the plug-in's folder is the current one")
        # The system's library search is never asked: it would find the
        # C library's libm.so.6, and on Windows the vantoki.dll in the
        # host's own folder, which it searches first.
        system = "vantoki.dll" if ARGS.emulator else "libm.so.6"
        run = self.host("--plugin", system, self.sample)
        self.assertEqual(3, run.status)
        self.assertIn("cannot load the plug-in", run.err)


class CommandLine(HostCase):
    def test_forms_of_the_command_line(self):
        plain = self.file("plain.html", "<html>no news</html>")
        dashed = self.file("--raw", "<html>no news</html>")
        three = self.folder("three", "headlines=3\r\n")
        usage = "usage: vantoki-host"
        cases = [
            # (arguments, status, what standard output holds)
            ([self.sample, "--raw"], 0, "raw"),
            ([self.sample, "--dir", three], 0, "3 headlines"),
            (["--dir=" + three, self.sample], 0, "3 headlines"),
            ([self.sample, "--dir=" + three, "--count=1"], 0, "3 headlines"),
            (["--", dashed], 2, PARSE_FAILED),
            (["--raw", "--", "--raw"], 2, "raw"),
            (["-h"], 0, usage),
            (["--help"], 0, usage),
            ([self.sample, "-h"], 0, usage),
            ([], 64, ""),
            (["--frobnicate", self.sample], 64, ""),
            ([self.sample, "--frobnicate"], 64, ""),
            ([self.sample, "--dir"], 64, ""),
            (["--plugin"], 64, ""),
            (["--raw=yes", self.sample], 64, ""),
            (["--raw", "--json", self.sample], 64, ""),
            (["--count", "0", self.sample], 64, ""),
            (["--every", "soon", self.sample], 64, ""),
            (["--timeout", "0", self.sample], 64, ""),
            (["--max-bytes", "-1", self.sample], 64, ""),
            (["-", "-"], 64, ""),
            (["-", "--count", "2"], 64, ""),
            (["-x", self.sample], 64, ""),
            (["--plugin=", self.sample], 64, ""),
            (["--dir=", self.sample], 64, ""),
            (["--dir", "", self.sample], 64, ""),
            (["--user-agent", "a\r\nX-Evil: 1", self.sample], 64, ""),
            (["-q", plain], 2, PARSE_FAILED),
            (["--atom", "-o", "feed.xml", self.sample], 0, ""),
            (["--settings", self.sample], 64, ""),
            (["--settings", "--json"], 64, ""),
            (["--settings", "--quiet"], 64, ""),
            (["--settings", "--dir", three, "--every", "5"], 64, ""),
            (["--atom", "--raw", self.sample], 64, ""),
            (["--output", "feed.xml", self.sample], 64, ""),
            (["--atom", "--every", "5", self.sample], 64, ""),
            (["--state", "s.json", self.sample, self.sample], 64, ""),
            (["--settings", "--state", "s.json"], 64, ""),
            ([plain, "--quiet"], 2, PARSE_FAILED),
            (["--settings", "--dir", three, "--plugin=" + self.plugin()], 0,
             "headlines: 3"),
        ]
        for args, status, shows in cases:
            run = self.host(*args)
            self.assertEqual(status, run.status, (args, run.err))
            if status == 64:
                # The error, and where to read more: not the whole usage.
                self.assertEqual("", run.out, args)
                self.assertNotIn(usage, run.err, args)
                self.assertEqual("vantoki-host: ", run.err[:14], args)
                self.assertEqual(2, len(run.err.splitlines()), args)
                self.assertEqual("Try 'vantoki-host --help'.",
                                 run.err.splitlines()[1], args)
            elif shows == "raw":
                self.assertIn(sjis("■") if status == 0 else sjis(PARSE_FAILED),
                              run.raw, args)
                self.assertIn(b"\r\n", run.raw, args)
            elif shows == "3 headlines":
                self.assertEqual(3, len(self.headlines(run)), args)
            else:
                self.assertIn(shows, run.out, args)

    def test_numbers_are_decimal_and_bounded(self):
        seconds = "wants a number of seconds in decimal digits"
        whole = "wants a whole number in decimal digits"
        cases = [
            (["--every", "99999999999999999999"],
             "--every 99999999999999999999 is too large (at most 1000000000)"),
            (["--every", "4294967296"],
             "--every 4294967296 is too large (at most 1000000000)"),
            (["--timeout=10000000000"],
             "--timeout 10000000000 is too large (at most 1000000000)"),
            (["--count", "2147483648"],
             "--count 2147483648 is too large (at most 1000000000)"),
            (["--max-bytes", "9223372036854775808"],
             "--max-bytes 9223372036854775808 is too large (at most "
             "9223372036854775807)"),
            (["--timeout", "1e10"], "--timeout " + seconds),
            (["--every", "1e3"], "--every " + seconds),
            (["--every", "0x10"], "--every " + seconds),
            (["--every", "inf"], "--every " + seconds),
            (["--every", " 5"], "--every " + seconds),
            (["--count", "1e3"], "--count " + whole),
            (["--count", "0x10"], "--count " + whole),
            (["--count", "+5"], "--count " + whole),
            (["--max-bytes", "1.5"], "--max-bytes " + whole),
            (["--every", "0"], "--every wants a number of seconds above 0"),
            (["--count", "0"], "--count wants a whole number of at least 1"),
        ]
        for args, error in cases:
            run = self.host(*(args + [self.sample]))
            self.assertEqual(64, run.status, args)
            self.assertTrue(run.err.startswith("vantoki-host: " + error),
                            (args, run.err))
        # The bounds themselves are numbers.
        run = self.host("--every", "1000000000", "--count", "1",
                        "--timeout", "1000000000", "--max-bytes",
                        "9223372036854775807", self.sample)
        self.assertEqual(0, run.status, run.err)
        self.assertEqual(self.expected, unstamped(run.out))

    def test_the_help_fits_80_columns_with_one_column_of_help(self):
        run = self.host("--help")
        self.assertEqual(0, run.status, run.err)
        lines = run.out.splitlines()
        self.assertEqual([], [line for line in lines if len(line) > 80])
        # Each option's forms, then its help beside them from one column:
        # the longest forms fit before it.
        options = [line for line in lines if re.match(r"  (-\w, )?--", line)]
        self.assertIn("  -q, --quiet", "\n".join(options))
        columns = {re.match(r"  \S.*?\S  +(?=\S)", line).end()
                   for line in options}
        self.assertEqual(1, len(columns), options)
        column = columns.pop()
        longest = max(len(re.match(r"  (-\w, )?--\S+( [A-Z]+)?", line)[0])
                      for line in options)
        self.assertEqual(longest + 2, column)

    def test_the_hidden_listing_of_the_options(self):
        # --list-options prints the options table for the docs check, a
        # JSON object a line: its records with a help are --help's options,
        # in its order, and the option itself is one --help leaves out.
        run = self.host("--list-options", "--json", "--count", "2")
        self.assertEqual(0, run.status, run.err)
        self.assertEqual("", run.err)
        records = [json.loads(line) for line in run.out.splitlines()]
        usage = self.host("--help").out
        shown = re.findall(r"^  ((?:-\w, )?--[a-z-]+(?: [A-Z]+)?)  ", usage,
                           re.M)
        self.assertIn("-o, --output FILE", shown)
        self.assertEqual(shown, [record["forms"] for record in records
                                 if record["help"] is not None])
        listing = [record for record in records
                   if record["name"] == "list-options"]
        self.assertEqual([{"name": "list-options", "letter": None,
                           "value": None, "kind": "flag",
                           "forms": "--list-options", "help": None,
                           "default": None, "manual": None}], listing)
        self.assertNotIn("list-options", usage)
        for record in records:
            self.assertEqual(record["help"] is None, record["manual"] is None,
                             record)

    def test_the_exit_statuses_are_one_list(self):
        # --help prints the list; the user's guide and the manual page
        # repeat it with the same meanings, and nothing more.
        run = self.host("--help")
        self.assertEqual(0, run.status, run.err)
        section = run.out.split("Exit status", 1)[1].splitlines()[1:]
        statuses = [line.split(None, 1) for line in section
                    if line.startswith("  ")]
        self.assertEqual(["0", "1", "2", "3", "4", "5", "64", "65", "73",
                          "74", "75"], [number for number, _ in statuses])
        with open(os.path.join(ARGS.source, "docs", "guide.md"),
                  encoding="utf-8") as f:
            guide = f.read()
        with open(os.path.join(ARGS.source, "host", "cli", "vantoki-host.1"),
                  encoding="utf-8") as f:
            manual = f.read()
        table = guide.split("| exit status | meaning |", 1)[1]
        table = table.split("\n\n", 1)[0]
        guide_rows = re.findall(r"^\| (\d+) \| (.*) \|$", table, re.M)
        manual_items = re.findall(r"^\.TP\n\.B (\d+)\n(.*)$",
                                  manual.split(".SH EXIT STATUS")[1]
                                  .split(".SH ")[0], re.M)
        for rows, where in ((guide_rows, "guide"),
                            (manual_items, "manual page")):
            self.assertEqual([number for number, _ in statuses],
                             [number for number, _ in rows], where)
            for (number, meaning), (_, text) in zip(statuses, rows):
                self.assertTrue(text.startswith(meaning),
                                (where, number, meaning, text))

    def test_a_failed_write_to_standard_output(self):
        targets = []
        if os.path.exists("/dev/full"):
            targets.append(("/dev/full", lambda: open("/dev/full", "wb")))
        for name, opener in targets:
            for args in ([self.sample], ["--version"], ["--help"],
                         ["--settings"], ["--json", self.sample],
                         ["--list-options"]):
                with opener() as out:
                    run = self.host(*args, stdout=out)
                self.assertEqual(74, run.status, (name, args, run.err))
                self.assertEqual(1, len(run.err.splitlines()), run.err)
                self.assertIn("cannot write to standard output", run.err)

    def test_a_reader_that_has_gone_ends_the_run_quietly(self):
        # A pipe that nobody reads any more (`vantoki-host ... | head -1`):
        # the run ends at its next write, with the status it had, and says
        # nothing.
        plain = self.file("plain.html", "<html>no news</html>")
        cases = [([self.sample], 0), ([plain], 2), (["--json", self.sample], 0),
                 (["--version"], 0), (["--help"], 0), (["--settings"], 0)]
        for args, status in cases:
            read, write = os.pipe()
            os.close(read)
            with os.fdopen(write, "wb") as out:
                run = self.host(*args, stdout=out)
            self.assertEqual(status, run.status, (args, run.err))
            # Only the notes on the page that gave no headline.
            self.assertNotIn("cannot write", run.err, args)
            self.assertEqual(0 if status == 0 else 2,
                             len(run.err.splitlines()), (args, run.err))

    def test_a_poller_whose_reader_has_gone_ends(self):
        # Every round of --json writes; the round after the reader left
        # finds it gone, and the host ends.
        process = subprocess.Popen(
            RUNNER.command(["--json", "--every", "1", self.sample]),
            cwd=self.work, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE)
        first = json.loads(process.stdout.readline())
        process.stdout.close()
        try:
            status = process.wait(timeout=120)
        finally:
            process.kill()
        err = process.stderr.read()
        process.stderr.close()
        self.assertEqual(1, first["round"])
        self.assertEqual(0, status, err)
        self.assertEqual(b"", err)


class Completion(HostCase):
    def complete(self, script, *words):
        """What the completion offers for the command line words, the last
        of them the word being completed, as bash would call it."""
        run = subprocess.run(
            ["bash", "-c", '. "$1" && shift && COMP_WORDS=("$@") && '
             'COMP_CWORD=$(($# - 1)) && _vantoki_host && '
             'printf "%s\\n" "${COMPREPLY[@]}"', "complete", script] +
            list(words), capture_output=True, text=True, cwd=self.work)
        self.assertEqual(0, run.returncode, run.stderr)
        return sorted(line for line in run.stdout.splitlines() if line)

    def test_the_bash_completion_comes_from_the_options_table(self):
        if ARGS.emulator:
            self.skipTest("bash completion is for the Linux host")
        run = self.host("--bash-completion")
        self.assertEqual(0, run.status, run.err)
        script = self.file("completion.bash", run.raw)
        if shutil.which("shellcheck"):
            check = subprocess.run(["shellcheck", "-s", "bash", script],
                                   capture_output=True, text=True)
            self.assertEqual(0, check.returncode, check.stdout)
        usage = self.host("--help").out
        options = sorted(re.findall(r"^  (?:-\w, )?(--[a-z-]+)", usage, re.M))
        self.assertIn("--plugin", options)
        self.assertEqual(options, self.complete(script, "vantoki-host", "--"),
                         "every option of --help, and none it leaves out")
        os.mkdir(os.path.join(self.work, "sub"))
        self.file("page.html", "")
        self.file("--odd.html", "")
        cases = [
            (["--pl"], ["--plugin"]),
            (["--dir", ""], ["sub"]),
            (["--dir", "="], ["sub"]),
            (["--dir", "=", "s"], ["sub"]),
            (["--plugin", "p"], ["page.html"]),
            (["--every", ""], []),
            (["--user-agent", "p"], []),
            (["-o", "p"], ["page.html"]),
            (["--max-bytes", "=", ""], []),
            (["p"], ["page.html"]),
            (["--raw", "--", "--"], ["--odd.html"]),
        ]
        for words, offered in cases:
            self.assertEqual(offered,
                             self.complete(script, "vantoki-host", *words),
                             words)


SJIS_META = '<meta http-equiv="Content-Type" content="text/html; ' \
    'charset=Shift_JIS">'


class Diagnostics(HostCase):
    def test_why_a_page_gave_no_headline(self):
        header = START + "<h2>見出し</h2>" + END
        cases = [
            ("no marker", sjis("<html>" + header), "utf", [
                "the news-start marker %s is not in the page" % NEWS]),
            ("marker without spaces",
             sjis("<html><!--ニュースここから-->" + header), "", [
                 "the news-start marker %s is not in the page" % NEWS,
                 "the words of %s are in the page, but with other spaces" %
                 NEWS]),
            ("marker with a full-width space",
             sjis("<!-- ニュースここから　-->" + header), "", [
                 "is not in the page",
                 "the words of %s are in the page" % NEWS]),
            ("no header", sjis(NEWS + "<p>本文</p>"), "", [
                "the news-start marker is there, but no article header %s "
                "follows it" % START]),
            # An exact header marker before the news start is not where
            # the plug-in looks, and no marker "with other spaces".
            ("header only before the news start",
             sjis(header + NEWS + "<p>本文</p>"), "", [
                 "the news-start marker is there, but no article header"]),
            ("header marker without spaces",
             sjis(NEWS + "<!--記事ヘッダここから-->x" + END), "", [
                 "no article header",
                 "the words of %s are in the page" % START]),
            ("cut header", sjis(NEWS + START + "<h2>見出し"), "", [
                "the first article header is cut off: no %s follows it" %
                END]),
            ("empty header", sjis(NEWS + START + " <br> " + END), "", [
                "the first article header is empty"]),
            # Pages that the host would read, had they not declared
            # Shift_JIS.
            ("UTF-8 page", (SJIS_META + NEWS + header).encode("utf-8"), "", [
                "is not in the page", "the page looks like UTF-8, but went "
                "to the plug-in as Shift_JIS, by its <meta> charset: the "
                "declaration may be wrong"]),
            ("EUC-JP page", (SJIS_META + NEWS + header).encode("euc-jp"), "",
             ["is not in the page", "the page looks like EUC-JP, but went "
              "to the plug-in as Shift_JIS, by its <meta> charset"]),
        ]
        for name, data, _, notes in cases:
            page = self.file(name.replace(" ", "-") + ".html", data)
            run = self.host(page)
            self.assertEqual(2, run.status, name)
            self.assertIn(PARSE_FAILED, run.out, "the answer is unchanged")
            lines = run.err.splitlines()
            self.assertIn("found no headline", lines[0], name)
            self.assertEqual(len(notes), len(lines) - 1, (name, lines))
            for note, line in zip(notes, lines[1:]):
                self.assertTrue(line.startswith("vantoki-host: " + page),
                                (name, line))
                self.assertIn(note, line, name)
            quiet = self.host("--quiet", page)
            self.assertEqual(2, quiet.status)
            self.assertEqual("", quiet.err, name)
            self.assertEqual(run.out, quiet.out)

    def test_a_directory_and_an_empty_page_are_said_to_be_so(self):
        empty = self.file("empty.html", b"")
        for args, stdin, shown in (([empty], b"", empty), (["-"], b"", "-")):
            run = self.host(*args, stdin=stdin)
            self.assertEqual(2, run.status, args)
            self.assertEqual(["vantoki-host: %s: the plug-in found no headline "
                              "in the page" % shown,
                              "vantoki-host: %s: the page is empty" % shown],
                             run.err.splitlines(), args)
        folder = self.folder("a-folder")
        run = self.host(folder)
        if ARGS.emulator:
            # Windows opens no directory: the not-found message.
            self.assertEqual(1, run.status)
            self.assertEqual(["vantoki-host: %s: the plug-in could not open "
                              "the page file: it is a directory" % folder],
                             run.err.splitlines())
        else:
            self.assertEqual(2, run.status)
            self.assertEqual(["vantoki-host: %s: the plug-in found no headline "
                              "in the page" % folder,
                              "vantoki-host: %s: the page is a directory, not "
                              "a file" % folder], run.err.splitlines())


class Encodings(HostCase):
    """Pages in UTF-8 and EUC-JP reach the plug-in as a Shift_JIS copy, a
    character that code page 932 lacks as a reference, which the host
    decodes again; Shift_JIS pages reach it as they are."""

    FIRST = "港まつり & 𠮷野家の🍣"
    SECOND = "市立図書館の夜間開館"

    def page_in(self, name, encoding, declaration="", mark=b""):
        """A page of the two headlines in encoding, the characters that it
        lacks written as references."""
        wide = encoding == "utf-8"
        body = (declaration + NEWS + START + "港まつり &amp; " +
                ("𠮷" if wide else "&#134071;") + "野家の" +
                ("🍣" if wide else "&#x1F363;") + END + START +
                '<a href="/lib">市立図書館の夜間開館</a>' + END)
        return self.file(name, mark + body.encode(encoding))

    def test_each_encoding_gives_the_same_headlines(self):
        utf8 = '<meta charset="utf-8">'
        pragma = ('<meta http-equiv="content-type" content="text/html; '
                  'charset=%s">')
        bom = b"\xef\xbb\xbf"
        pages = [
            self.page_in("utf8-meta.html", "utf-8", utf8),
            self.page_in("utf8-pragma.html", "utf-8", pragma % "UTF-8"),
            self.page_in("utf8-bom.html", "utf-8", mark=bom),
            self.page_in("utf8-bom-over-meta.html", "utf-8", SJIS_META, bom),
            self.page_in("utf8-undeclared.html", "utf-8"),
            self.page_in("euc-meta.html", "euc-jp", '<meta charset="EUC-JP">'),
            self.page_in("euc-pragma.html", "euc-jp", pragma % "x-euc-jp"),
            self.page_in("euc-undeclared.html", "euc-jp"),
            self.page_in("sjis-x-sjis.html", "cp932", pragma % "x-sjis"),
            self.page_in("sjis-31j.html", "cp932", '<meta charset=Windows-31J>'),
            self.page_in("sjis-undeclared.html", "cp932"),
        ]
        run = self.host(*pages)
        self.assertEqual((0, ""), (run.status, run.err))
        self.assertEqual("\n".join("==> %s <==\n■%s\n■%s\n" % (
            page, self.FIRST, self.SECOND) for page in pages), run.out)
        run = self.host("--json", *pages)
        self.assertEqual(0, run.status, run.err)
        for page, line in zip(pages, run.out.splitlines()):
            self.assertEqual([self.FIRST, self.SECOND],
                             json.loads(line)["headlines"], page)
        run = self.host("--atom", *pages)
        self.assertEqual(0, run.status, run.err)
        titles = [entry.find(ATOM + "title").text for entry in
                  ElementTree.fromstring(run.raw).iter(ATOM + "entry")]
        self.assertEqual([self.FIRST, self.SECOND] * len(pages), titles)

    def test_a_shift_jis_page_reaches_the_plugin_as_it_is(self):
        # 0x85 0x40 is no character of code page 932: a conversion would
        # have changed it.
        for declaration in ("", SJIS_META, '<meta charset="CP932">'):
            page = self.file("sjis.html", sjis(declaration + NEWS + START) +
                             b"A\x85\x40B" + sjis(END))
            run = self.host("--raw", page)
            self.assertEqual(0, run.status, run.err)
            self.assertEqual(b"\x81\xa1A\x85\x40B \r\n", run.raw,
                             declaration)

    def test_bytes_not_in_the_pages_encoding_are_converted_and_said(self):
        page = self.file("broken.html", ('<meta charset="utf-8">' + NEWS +
                                         START + "速報").encode() +
                         b"\xff\xe3\x81" + (END + START + "号外" +
                                             END).encode())
        run = self.host(page)
        self.assertEqual(0, run.status, run.err)
        self.assertEqual("■速報\ufffd\ufffd\n■号外\n", run.out)
        self.assertEqual(["vantoki-host: %s: the page is not all UTF-8, which "
                          "it is read as by its <meta> charset: 2 byte "
                          "sequences that are no UTF-8 characters went to the "
                          "plug-in as U+FFFD" % page], run.err.splitlines())

    def test_a_declaration_the_host_does_not_read_is_passed_over(self):
        page = self.page_in("latin.html", "utf-8", '<meta charset="latin1">')
        run = self.host(page)
        self.assertEqual(0, run.status, run.err)
        self.assertEqual("■%s\n■%s\n" % (self.FIRST, self.SECOND), run.out)
        self.assertIn('the page declares the encoding "latin1", which the host '
                      'does not read; it is read as UTF-8, by the host\'s '
                      'guess', run.err)

    def test_a_reference_that_the_cut_breaks_is_shown_as_written(self):
        # 37 characters of two bytes and "&#134071;": the 80-byte cut
        # falls after "&#1340".
        page = self.file("cut.html", (
            '<meta charset="utf-8">' + NEWS + START + "あ" * 37 + "𠮷" +
            END).encode())
        run = self.host(page)
        self.assertEqual("■" + "あ" * 37 + "&#1340‥‥\n", run.out)
        run = self.host("--raw", page)
        self.assertEqual(sjis("■" + "あ" * 37 + "&#1340‥‥") + b"\r\n",
                         run.raw)


UTC = r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$"
ATOM = "{http://www.w3.org/2005/Atom}"


class Following(HostCase):
    """Page files across runs (--state), as a feed (--atom) and from a list
    (--pages); the state and feed files that cannot be used or written."""

    def page(self, *headlines):
        return self.file("news.html", sjis(NEWS) + b"".join(
            sjis(START + text + END) for text in headlines))

    def test_a_poller_stamps_each_round_that_shows_lines(self):
        # With --every, the text output puts the round's UTC time before
        # the lines of each round that shows any; the page gains a headline
        # while the poller waits for its second round.
        page = self.page("First")
        process = subprocess.Popen(
            RUNNER.command(["--every", "10", "--count", "2", page]),
            cwd=self.work, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE)
        try:
            first = [process.stdout.readline() for _ in range(2)]
            self.page("First", "Second")
            out, err = process.communicate(timeout=300)
        finally:
            process.kill()
            process.stdout.close()
            process.stderr.close()
        self.assertEqual(0, process.returncode, err)
        lines = (b"".join(first) + out).decode("utf-8").replace("\r", "")
        stamp = r"\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC\]"
        self.assertRegex(lines, "^%s\n■First\n\n%s\n■Second\n$"
                         % (stamp, stamp))
        # Neither without --every, nor in other forms, nor for a round that
        # shows nothing.
        for args in ([page], ["--json", "--every", "1", "--count", "1", page],
                     ["--every", "1", "--count", "2", page]):
            run = self.host(*args)
            self.assertEqual(0, run.status, (args, run.err))
            self.assertEqual(1 if args[0] == "--every" else 0,
                             len(re.findall(stamp, run.out)), (args, run.out))

    def test_a_state_shows_only_what_it_has_not_seen(self):
        page = self.page("一", "二")
        run = self.host("--state", "state.json", page)
        self.assertEqual((0, "■一\n■二\n"), (run.status, run.out), run.err)
        run = self.host("--state", "state.json", page)
        self.assertEqual((0, "", ""), (run.status, run.out, run.err))
        self.page("三", "一", "二")
        run = self.host("--state", "state.json", "--json", page)
        record = json.loads(run.out)
        self.assertEqual(["三"], record["new"])
        self.assertEqual(3, len(record["first_seen"]))
        for time in record["first_seen"] + [record["fetched"]]:
            self.assertRegex(time, UTC)
        with open(os.path.join(self.work, "state.json"), "rb") as f:
            lines = f.read().splitlines()
        state = json.loads(lines[0])
        self.assertEqual(("vantoki-host state", 3),
                         (state["format"], state["version"]))
        self.assertEqual({"end": 1}, json.loads(lines[-1]))
        # The feed of the same page: every current headline, at the times
        # the state first saw them.
        run = self.host("--state", "state.json", "--atom", page)
        self.assertEqual(0, run.status, run.err)
        root = ElementTree.fromstring(run.raw)
        self.assertEqual(["三", "一", "二"], [
            e.text for e in root.findall(ATOM + "entry/" + ATOM + "title")])
        self.assertEqual(record["first_seen"], [
            e.text for e in root.findall(ATOM + "entry/" + ATOM + "updated")])

    def test_a_state_file_that_cannot_be_used_is_left_as_it_is(self):
        cases = [
            (b"my notes\n", "is not a vantoki-host state file (not JSON"),
            (b'{"format": "other", "pages": []}',
             'is not a vantoki-host state file (no "format"'),
            (b'{"format": "vantoki-host state", "version": 4}',
             "is a state file of version 4, newer than"),
            # Broken in its structure; a bad field alone is dropped.
            (b'{"format": "vantoki-host state", "version": 1, "pages": '
             b'{"page": 1}}', "is not a vantoki-host state file (damaged"),
        ]
        for data, says in cases:
            state = self.file("state.json", data)
            run = self.host("--state", state, self.sample)
            self.assertEqual(65, run.status, (data, run.err))
            self.assertEqual("", run.out)
            self.assertEqual(1, len(run.err.splitlines()), run.err)
            self.assertTrue(run.err.startswith("vantoki-host: " + state + " " +
                                               says), run.err)
            with open(state, "rb") as f:
                self.assertEqual(data, f.read(), "never written over")
        self.file("blocker", b"a file where a folder would be")
        blocked = os.path.join("blocker", "state.json")
        run = self.host("--state", blocked, self.sample)
        self.assertEqual(73, run.status, run.err)
        self.assertTrue(run.err.startswith("vantoki-host: cannot lock the "
                                           "state file: "), run.err)

    def test_a_state_over_its_size_bound_is_not_read(self):
        # A sparse file: one byte over 1 GiB, which no state reaches.
        if ARGS.wrapper:
            self.skipTest("a gigabyte read under the checker")
        state = self.file("state.json", b"")
        os.truncate(state, (1 << 30) + 1)
        run = self.host("--state", state, self.sample)
        self.assertEqual(65, run.status, run.err)
        self.assertEqual("", run.out)
        self.assertEqual(1, len(run.err.splitlines()), run.err)
        self.assertIn(state, run.err)
        self.assertIn("larger than a state file can be", run.err)
        self.assertEqual((1 << 30) + 1, os.path.getsize(state))

    def test_an_interrupt_during_the_wait_for_the_lock(self):
        # The test holds the lock as another run would.
        if ARGS.emulator:
            self.skipTest("a POSIX lock")
        state = os.path.join(self.work, "state.json")
        with open(state + ".lock", "wb") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            process = subprocess.Popen(
                RUNNER.command(["--state", state, self.sample]),
                cwd=self.work, stdout=subprocess.PIPE,
                stderr=subprocess.PIPE)
            time.sleep(1)
            self.assertIsNone(process.poll(), "the run waits for the lock")
            process.send_signal(signal.SIGINT)
            out, err = process.communicate(timeout=60)
        self.assertEqual(-signal.SIGINT, process.returncode, err)
        self.assertEqual((b"", b""), (out, err))
        self.assertFalse(os.path.exists(state), "nothing is written")

    def test_a_full_disk_keeps_the_old_state_and_feed(self):
        # The file size limit fails the writes as a full disk does; the
        # poller says so each round, with status 73, and goes on.
        if ARGS.emulator:
            self.skipTest("the file size limit would bind Wine's own files")
        page = self.page("一")
        run = self.host("--state", "state.json", "--atom", "--output",
                        "feed.xml", page)
        self.assertEqual(0, run.status, run.err)
        saved = {}
        for name in ("state.json", "feed.xml"):
            with open(os.path.join(self.work, name), "rb") as f:
                saved[name] = f.read()
        limit = min(len(data) for data in saved.values()) + 10

        def with_limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
        self.page("二" * 30, "一")
        for args in (["--atom", "--output", "feed.xml"], []):
            run = self.host(*(["--state", "state.json", "--every", "0.1",
                               "--count", "2"] + args + [page]),
                            preexec_fn=with_limit)
            self.assertEqual(73, run.status, run.err)
            lines = run.err.splitlines()
            self.assertEqual(2 * (len(args) > 0) + 2, len(lines), run.err)
            for line in lines:
                self.assertRegex(line, r"^vantoki-host: (cannot save the "
                                 r"state: )?cannot write (feed\.xml|"
                                 r"state\.json) \(writing\): File too large$")
            for name, data in saved.items():
                with open(os.path.join(self.work, name), "rb") as f:
                    self.assertEqual(data, f.read(), name)
        self.assertEqual("■" + "二" * 30 + "\n", unstamped(run.out),
                         "shown again: the state could not keep it")

    def test_a_crash_while_saving_leaves_the_old_state_whole(self):
        # A large state, so that its saving takes a while: the host is
        # killed as soon as its new file appears beside the state, before
        # the rename.
        if ARGS.emulator or ARGS.wrapper:
            self.skipTest("a POSIX process killed at once, at full speed")
        pages = [{"page": "https://example.jp/%d" % i, "headlines": [
            {"sjis": (b"%04d" % j).hex() * 10,
             "first_seen": "2026-12-14T06:00:00Z"} for j in range(500)]}
            for i in range(100)]
        old = json.dumps({"format": "vantoki-host state", "version": 1,
                          "pages": pages}).encode()
        state = self.file("state.json", old)
        caught = 0
        for _ in range(5):
            process = subprocess.Popen(
                RUNNER.command(["--state", state, self.sample]),
                cwd=self.work, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL)
            deadline = time.monotonic() + 120
            while process.poll() is None and time.monotonic() < deadline:
                if [n for n in os.listdir(self.work) if ".new-" in n]:
                    process.kill()
                    break
            process.wait()
            left = [n for n in os.listdir(self.work) if ".new-" in n]
            with open(state, "rb") as f:
                now = f.read()
            if left:
                caught += 1
                self.assertEqual(old, now, "the old state, whole")
                for name in left:
                    os.remove(os.path.join(self.work, name))
            else:
                lines = now.splitlines()
                self.assertEqual({"end": 101}, json.loads(lines[-1]))
                self.assertEqual(103, len(lines))
                self.file("state.json", old)
        self.assertGreater(caught, 0, "no kill came between write and rename")
        # The lock went with the killed run: the next run goes on.
        run = self.host("--state", state, self.sample)
        self.assertEqual((0, self.expected), (run.status, run.out), run.err)

    def names(self, folder=""):
        return sorted(os.listdir(os.path.join(self.work, folder)))

    def targets_not_plain(self):
        """Targets that are not plain files, each (name, path, extra
        arguments of the run, what the host wrote there): a FIFO with a
        reader, a link to standard output (as /dev/stdout is), a pipe handed
        down (as a process substitution's /dev/fd/N is), a character device
        (as /dev/null is, but a node of the case's own: never the system's,
        which a faulty host would replace); under Wine, NUL and CON."""
        if ARGS.emulator:
            return [(name, name, {}, None) for name in ("NUL", "CON")]
        targets = []
        fifo = os.path.join(self.work, "feed.fifo")
        os.mkfifo(fifo)
        reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        self.addCleanup(os.close, reader)
        targets.append(("a FIFO", fifo, {}, lambda run: os.read(reader, 65536)))
        link = os.path.join(self.work, "stdout")
        os.symlink("/proc/self/fd/1", link)
        targets.append(("a link to standard output", link, {},
                        lambda run: run.raw))
        pipe_reader, pipe_writer = os.pipe()
        self.addCleanup(os.close, pipe_reader)

        def from_pipe(run):
            os.close(pipe_writer)
            return os.read(pipe_reader, 65536)
        targets.append(("a pipe handed down", "/proc/self/fd/%d" % pipe_writer,
                        {"pass_fds": (pipe_writer,)}, from_pipe))
        device = os.path.join(self.work, "null")
        try:
            os.mknod(device, stat.S_IFCHR | 0o666, os.makedev(1, 3))
            targets.append(("a character device", device, {}, None))
        except PermissionError:
            pass  # no right to make a device node here
        return targets

    def test_a_feed_target_that_is_not_a_plain_file_is_written_into(self):
        page = self.page("一")
        for name, target, extra, written in self.targets_not_plain():
            before = os.lstat(target).st_mode if os.path.exists(target) else 0
            names = self.names()
            run = self.host("--atom", "--output", target, page, **extra)
            if name == "CON" and run.status != 0:
                # A process without a console (Wine under the tests) has no
                # CON to open: it says so, and makes no file for it.
                self.assertEqual((73, ["vantoki-host: cannot write CON "
                                       "(opening it): "]),
                                 (run.status, [run.err[:45]]), run.err)
            else:
                self.assertEqual((0, ""), (run.status, run.err), name)
            self.assertEqual(names, self.names(), name + ": nothing beside it")
            if before:
                self.assertEqual(before, os.lstat(target).st_mode, name)
            if written is not None:
                root = ElementTree.fromstring(written(run))
                self.assertEqual(["一"], [e.text for e in root.findall(
                    ATOM + "entry/" + ATOM + "title")], name)

    def test_a_state_that_is_not_a_plain_file_is_refused_at_once(self):
        # Read back, such a file would block (a FIFO without a writer) or
        # read nothing: refused before any lock is taken, nothing made.
        page = self.page("一")
        targets = [(name, path, extra) for name, path, extra, _ in
                   self.targets_not_plain()]
        if not ARGS.emulator:
            lonely = os.path.join(self.work, "lonely.fifo")
            os.mkfifo(lonely)
            targets.append(("a FIFO without a writer", lonely, {}))
        for name, target, extra in targets:
            before = os.lstat(target).st_mode if os.path.exists(target) else 0
            names = self.names()
            run = self.host("--state", target, page, timeout=60, **extra)
            self.assertEqual((65, ""), (run.status, run.out), name)
            self.assertEqual(["vantoki-host: %s is not a vantoki-host state "
                              "file (not a plain file); it is left as it is"
                              % target], run.err.splitlines(), name)
            self.assertEqual(names, self.names(), name + ": no file made")
            if before:
                self.assertEqual(before, os.lstat(target).st_mode, name)

    def test_links_are_followed_and_stay_links(self):
        # The state's link leads to a file that is not there yet; the
        # feed's to an old feed. Each file is replaced in its own folder,
        # and the state's lock is beside the state itself.
        if ARGS.emulator:
            self.skipTest("symbolic links are the POSIX side's")
        page = self.page("一")
        os.mkdir(os.path.join(self.work, "real"))
        self.file(os.path.join("real", "feed.xml"), b"an old feed")
        links = {"state.json": "real/state.json",
                 "feed.xml": os.path.join(self.work, "real", "feed.xml")}
        for name, target in links.items():
            os.symlink(target, os.path.join(self.work, name))
        run = self.host("--state", "state.json", "--atom", "--output",
                        "feed.xml", page)
        self.assertEqual((0, ""), (run.status, run.err))
        run = self.host("--state", "state.json", page)
        self.assertEqual((0, "", ""), (run.status, run.out, run.err),
                         "the state kept what the first run saw")
        for name, target in links.items():
            self.assertEqual(target, os.readlink(os.path.join(self.work, name)))
        self.assertEqual(["feed.xml", "state.json", "state.json.lock"],
                         self.names("real"))
        self.assertEqual(["feed.xml", "news.html", "real", "state.json"],
                         self.names())
        root = ElementTree.parse(os.path.join(self.work, "real", "feed.xml"))
        self.assertEqual("一", root.find(ATOM + "entry/" + ATOM + "title").text)

    def test_the_states_missing_folders_are_made(self):
        page = self.page("一")
        parts = ["home", ".local", "state", "vantoki"]
        state = os.path.join(*parts, "news.json")
        run = self.host("--state", state, page)
        self.assertEqual((0, "■一\n"), (run.status, run.out), run.err)
        self.assertTrue(os.path.isfile(os.path.join(self.work, state)))
        if not ARGS.emulator:
            for made in range(1, len(parts) + 1):
                folder = os.path.join(self.work, *parts[:made])
                self.assertEqual(0o700, os.stat(folder).st_mode & 0o777, folder)
        # A folder that cannot be made: a file stands in its way.
        self.file("blocker", b"a file")
        run = self.host("--state", os.path.join("blocker", "sub", "s.json"),
                        page)
        self.assertEqual(73, run.status, run.err)
        self.assertEqual(1, len(run.err.splitlines()), run.err)
        self.assertTrue(run.err.startswith(
            "vantoki-host: cannot make the folder %s: " %
            os.path.join("blocker", "sub")), run.err)
        # The feed's folder is the user's to make: the message names it.
        feed = os.path.join("out", "feeds", "news.xml")
        run = self.host("--atom", "--output", feed, page)
        self.assertEqual(73, run.status, run.err)
        self.assertEqual(["vantoki-host: cannot write %s: its folder %s does "
                          "not exist" % (feed, os.path.dirname(feed))],
                         run.err.splitlines())
        self.assertFalse(os.path.exists(os.path.join(self.work, "out")))

    def test_a_state_or_feed_name_that_windows_alters_is_refused(self):
        # Windows drops the dots and spaces at the end of a name: "st.json."
        # would read and replace st.json, under a lock of its own spelling
        # (st.json..lock) that a run on st.json does not wait for. Such a
        # name is refused on every system, before any file is made.
        page = self.page("一")
        run = self.host("--state", "st.json", page)
        self.assertEqual(0, run.status, run.err)
        with open(os.path.join(self.work, "st.json"), "rb") as f:
            saved = f.read()
        names = self.names()
        cases = [["--state", "st.json."], ["--state", "st.json "],
                 ["--state", "st.json. ."],
                 ["--state", os.path.join("new", "st.json.")],
                 ["--state", "st.json", "--atom", "--output", "feed.xml."]]
        for args in cases:
            run = self.host(*(args + [page]))
            self.assertEqual((64, ""), (run.status, run.out), args)
            option = "--state" if len(args) == 2 else "--output"
            self.assertEqual(
                "vantoki-host: %s %s ends in a dot or a space, which Windows "
                "drops from a file's name: name the file without them"
                % (option, args[-1]), run.err.splitlines()[0], args)
            self.assertEqual(names, self.names(), args)
            with open(os.path.join(self.work, "st.json"), "rb") as f:
                self.assertEqual(saved, f.read(), args)

    def mounted_view(self, real, view):
        """The words of a command that runs the command after them with the
        folder real seen at view as well (a bind mount, in mounts of the
        command's own: as root, or in a user namespace); under Wine, a
        link, which Windows' paths do not show either. None where neither
        can be made."""
        if ARGS.emulator:
            os.rmdir(view)
            os.symlink(real, view)
            return []
        script = 'mount --bind "$1" "$2" && shift 2 && exec "$@"'
        for flags in (["-m"], ["-r", "-m"]):
            words = ["unshare"] + flags + ["sh", "-c", script, "sh", real,
                                           view]
            try:
                if subprocess.run(words + ["true"], capture_output=True,
                                  timeout=60).returncode == 0:
                    return words
            except FileNotFoundError:
                return None
        return None

    def test_the_state_or_its_lock_through_another_path_is_refused(self):
        # --output names the lock (or the state) through another path to
        # their folder, before either exists: the folder is one by its
        # device and file number, and the feed would replace the lock.
        page = self.page("一")
        real = os.path.join(self.work, "real")
        view = os.path.join(self.work, "view")
        os.mkdir(real)
        os.mkdir(view)
        words = self.mounted_view(real, view)
        if words is None:
            self.skipTest("no bind mount can be made here")
        state = os.path.join("real", "st.json")
        for name, says in (("st.json.lock", "the lock file of --state "),
                           ("st.json", "--state ")):
            output = os.path.join("view", name)
            process = subprocess.run(
                words + RUNNER.command(["--state", state, "--atom",
                                        "--output", output, page]),
                cwd=self.work, capture_output=True, timeout=300)
            err = process.stderr.decode("utf-8", "replace")
            self.assertEqual(64, process.returncode, err)
            self.assertEqual("vantoki-host: --output %s names the same file "
                             "as %s%s" % (output, says, state),
                             err.splitlines()[0])
            self.assertEqual([], self.names("real"), "nothing made")

    def test_what_saves_cut_short_left_goes_with_the_next_run(self):
        # The new files of saves that were killed before their rename: the
        # run that holds the lock is the state's one writer, so they are
        # left over, and it removes them. Names that only look alike stay.
        page = self.page("一")
        left = ["state.json.new-%016x" % n for n in (1, 0xabcdef)]
        kept = ["state.json.new-0123", "other.json.new-0123456789abcdef",
                "state.json.new-0123456789ABCDEF",
                "state.json.0123456789abcdef"]
        for name in left:
            self.file(name, b"x" * (1 << 20))
        for name in kept:
            self.file(name, b"kept")
        run = self.host("--state", "state.json", page)
        self.assertEqual((0, "■一\n"), (run.status, run.out), run.err)
        self.assertEqual(sorted(kept + ["news.html", "state.json",
                                        "state.json.lock"]), self.names())

    def test_one_file_named_twice_is_a_usage_error(self):
        # --output may name no other file of the run: by the device and
        # file number where the file is there (another spelling, a hard
        # link), by the absolute path where it is not.
        page = os.path.basename(self.page("一"))
        self.file("pages.txt", b"news.html\n")
        run = self.host("--state", "state.json", page)
        self.assertEqual(0, run.status, run.err)
        os.link(os.path.join(self.work, "state.json"),
                os.path.join(self.work, "hard.json"))
        absolute = RUNNER.windows_path(os.path.join(self.work, "state.json"))
        lock = "state.json.lock"
        cases = [
            ("state.json", ["--state", "state.json"], "--state state.json"),
            ("./state.json", ["--state", "state.json"], "--state state.json"),
            ("state.json", ["--state", absolute], "--state " + absolute),
            ("hard.json", ["--state", "state.json"], "--state state.json"),
            (os.path.join("new", "..", "new", "s.json"),
             ["--state", os.path.join("new", "s.json")],
             "--state " + os.path.join("new", "s.json")),
            (lock, ["--state", "state.json"],
             "the lock file of --state state.json"),
            (page, [], "the page " + page),
            ("pages.txt", ["--pages", "pages.txt"], "--pages pages.txt"),
        ]
        def files():
            contents = {}
            for name in self.names():
                with open(os.path.join(self.work, name), "rb") as f:
                    contents[name] = f.read()
            return contents
        before = files()
        for output, args, says in cases:
            pages = [] if "--pages" in args else [page]
            run = self.host("--atom", "--output", output, *(args + pages))
            self.assertEqual((64, ""), (run.status, run.out), output)
            self.assertEqual("vantoki-host: --output %s names the same file "
                             "as %s" % (output, says),
                             run.err.splitlines()[0], output)
            self.assertEqual(before, files(), output + ": nothing written")

    def test_a_pages_file(self):
        plain = self.file("plain.html", "<html>no news</html>")
        listing = self.file("pages.txt", ("\ufeff# pages\r\n\r\n  %s  \r\n"
                                          "%s\r\n" % (self.sample, plain))
                            .encode("utf-8"))
        run = self.host("--pages", listing, self.sample)
        self.assertEqual(2, run.status, run.err)
        self.assertEqual(["==> %s <==" % page for page in
                          (self.sample, self.sample, plain)],
                         [line for line in run.out.splitlines()
                          if line.startswith("==>")])
        for data, says in (("a.html\n-\n", "line 2: standard input (-) "
                            "cannot be listed"),
                           ("# none\n", "it lists no page")):
            listing = self.file("pages.txt", data)
            run = self.host("--pages", listing)
            self.assertEqual(64, run.status, run.err)
            self.assertTrue(run.err.splitlines()[0].startswith(
                "vantoki-host: --pages %s: %s" % (listing, says)), run.err)

    def test_a_pages_file_to_edit_is_named(self):
        """The pages file as the package ships it (comments alone) and one
        that is not there yet, as the user's service finds on a fresh
        account: the line names the file to edit and what goes in it."""
        with open(os.path.join(ARGS.source, "scripts", "release",
                               "pages.txt"), "rb") as f:
            shipped = self.file("etc/pages.txt", f.read())
        missing = os.path.join(self.work, "config", "pages.txt")
        for listing, why in ((shipped, "it lists no page"),
                             (missing, "No such file or directory")):
            run = self.host("--quiet", "--pages", listing)
            self.assertEqual(64, run.status, run.err)
            self.assertEqual(
                ["vantoki-host: --pages %s: %s: list the pages to follow in "
                 "%s, one a line (a page file's path, or an http:// or "
                 "https:// URL)" % (listing, why, listing),
                 "Try 'vantoki-host --help'."], run.err.splitlines())

    def test_the_host_reads_an_answered_page_once(self):
        """Besides the plug-in's own open of a page file, the host opens it
        once to decide its encoding, and once more at most: one scan serves
        the feed's title and links and the notes on why a page gave no
        headline. The opens are counted by the
        system's file events (inotify), Linux's alone."""
        if ARGS.emulator:
            self.skipTest("the file events are Linux's")
        with_headlines = self.page("一", "二")
        without = self.file("plain.html", "<title>t</title>no news")
        cases = [
            # (arguments, page, opens: the plug-in's and the host's)
            (["--state", "state.json", "--atom"], with_headlines, 3),
            (["--state", "state.json", "--atom"], without, 3),
            (["--atom"], without, 3),
            ([], without, 3),
            (["--quiet"], without, 2),
            ([], with_headlines, 2),
        ]
        for args, page, opens in cases:
            self.assertEqual(opens, self.opens_of(page, *args),
                             (args, page))

    def opens_of(self, page, *args):
        """How often a run of the host with args opens page."""
        libc = ctypes.CDLL(None, use_errno=True)
        # Closes are watched too: the system merges an event with the one
        # before it when they are the same, and an open that follows a
        # close is no such event.
        in_open, in_close = 0x20, 0x18
        events = libc.inotify_init1(os.O_NONBLOCK)
        self.assertGreaterEqual(events, 0, "inotify_init1")
        try:
            watch = libc.inotify_add_watch(events, os.fsencode(page),
                                           in_open | in_close)
            self.assertGreaterEqual(watch, 0, "inotify_add_watch")
            if os.path.exists(os.path.join(self.work, "state.json")):
                os.remove(os.path.join(self.work, "state.json"))
            run = self.host(*(list(args) + [page]))
            self.assertIn(run.status, (0, 2), run.err)
            try:
                data = os.read(events, 65536)
            except BlockingIOError:
                data = b""
            count = 0
            at = 0
            while at + 16 <= len(data):
                _, mask, _, length = struct.unpack_from("iIII", data, at)
                count += 1 if mask & in_open else 0
                at += 16 + length
            return count
        finally:
            os.close(events)


class Landmarks(HostCase):
    """Pages marked with their own markup instead of the plug-in's
    comments: the host hands the plug-in a copy with the comments at the
    landmarks."""
    LANDMARKS = ["--news-start", "最新ニュース</h2>",
                 "--headline-start", "<p>◆", "--headline-end", "◆</p>"]

    def list_page(self, name="list.html"):
        """A Shift_JIS list page whose headlines stand between ◆ marks,
        with a menu before the news that the same marks would catch."""
        return self.file(name, "<html><head><title>一覧</title></head>\r\n"
                         "<p>◆メニュー◆</p>\r\n<h2>最新ニュース</h2>\r\n"
                         "<p>◆<a href=\"a.html\">台風十号が上陸</a>◆</p>\r\n"
                         "<p>◆新幹線が\r\n  運転再開◆</p>\r\n</html>\r\n")

    def stripped(self, run):
        return [line.rstrip() for line in self.headlines(run)]

    def test_the_readmes_worked_example_works_as_written(self):
        # The README's UTF-8 list page: its dry run prints what the README
        # shows, the same landmarks then give the headlines it shows (and
        # examples/town-topics.expected.txt), and its newsboat line follows
        # the page with those very landmarks.
        with open(os.path.join(ARGS.source, "README.md"),
                  encoding="utf-8") as f:
            text = f.read()
        start = text.index("### A UTF-8 page marked by its own landmarks")
        section = text[start:text.index("\n## ", start)]
        blocks = [block.replace("\n    ", "\n")[4:] for block in
                  re.findall(r"(?<=\n\n)((?:    [^\n]*\n)+)", section)]
        self.assertEqual(4, len(blocks), section)
        command = shlex.split(blocks[0].replace("\\\n", " "))
        self.assertEqual(["vantoki-host", "--show-landmarks"], command[:2])
        landmarks = command[2:-1]
        page = RUNNER.windows_path(os.path.join(ARGS.source, command[-1]))
        run = self.host("--show-landmarks", *landmarks, page)
        self.assertEqual((0, blocks[1]), (run.status, run.out), run.err)
        run = self.host(*landmarks, page)
        self.assertEqual((0, blocks[2]), (run.status, run.out), run.err)
        with open(os.path.join(ARGS.source, "examples",
                               "town-topics.expected.txt"),
                  encoding="utf-8") as f:
            self.assertEqual(blocks[2], f.read())
        line = blocks[3].strip()
        self.assertTrue(line.startswith('"exec:') and line.endswith('"'))
        words = shlex.split(line[len('"exec:'):-1].replace('\\"', '"'))
        self.assertEqual(landmarks, words[words.index("--news-start"):-1])

    def test_japanese_landmarks_on_a_shift_jis_page(self):
        page = self.list_page()
        run = self.host(*(self.LANDMARKS + [page]))
        self.assertEqual(0, run.status, run.err)
        self.assertEqual(["■台風十号が上陸", "■新幹線が 運転再開"],
                         self.stripped(run))
        self.assertEqual("", run.err)
        # The plug-in's own bytes, as for any page.
        run = self.host(*(self.LANDMARKS + ["--raw", page]))
        self.assertEqual(sjis("■台風十号が上陸 \r\n■新幹線が 運転再開 \r\n"),
                         run.raw)
        run = self.host(*(self.LANDMARKS + ["--atom", page]))
        titles = [e.findtext("{http://www.w3.org/2005/Atom}title")
                  for e in ElementTree.fromstring(run.raw).iter(
                      "{http://www.w3.org/2005/Atom}entry")]
        self.assertEqual(["台風十号が上陸", "新幹線が 運転再開"],
                         [t.strip() for t in titles])

    def test_a_page_with_its_own_comments_is_read_by_them(self):
        page = self.file("own.html", "<h2>最新ニュース</h2><p>◆外◆</p>" + NEWS +
                         START + "内" + END)
        run = self.host(*(self.LANDMARKS + [page]))
        self.assertEqual(0, run.status, run.err)
        self.assertEqual(["■内"], self.stripped(run))
        run = self.host(*(self.LANDMARKS + ["--show-landmarks", page]))
        self.assertEqual(0, run.status, run.err)
        self.assertIn("the page holds the plug-in's own comments", run.out)

    def test_a_missing_landmark_is_quoted(self):
        page = self.list_page()
        cases = [
            (["--news-start", "速報\x1b[31m"], "news-start", "速報^[[31m", ""),
            (["--headline-start", "<li>"], "headline-start", "<li>",
             " after the news start"),
            (["--headline-end", "</li>"], "headline-end", "</li>",
             " after the first headline start"),
        ]
        for change, name, shown, where in cases:
            args = list(self.LANDMARKS)
            args[args.index(change[0]) + 1] = change[1]
            run = self.host(*(args + [page]))
            self.assertEqual(2, run.status, (change, run.err))
            self.assertEqual(PARSE_FAILED, run.out.splitlines()[0])
            self.assertEqual(
                ["vantoki-host: %s: the plug-in found no headline in the page"
                 % page,
                 'vantoki-host: %s: the %s landmark "%s" is not in the page%s'
                 % (page, name, shown, where)], run.err.splitlines(), change)
            self.assertEqual([], controls_in(run.err.encode("utf-8")))
            run = self.host(*(args + ["--show-landmarks", page]))
            self.assertEqual(2, run.status, change)
            self.assertEqual("", run.out)
            self.assertIn('the %s landmark "%s"' % (name, shown), run.err)

    def test_landmarks_with_blanks_in_a_pages_file(self):
        # The stretches' blanks are the page's: a headline end written with
        # a blank before it is not the one without.
        page = self.file("blanks.html", "<ul>\r\n <li> 一 </li> <li> 二</li>"
                         " <li> 三 </li>")
        other = self.list_page()
        listing = self.file("pages.txt", (
            "# landmarks with blanks\n%s\n  news-start: <ul>\n"
            "  headline-start: \" <li> \"\n  headline-end: \" </li>\"\n%s\n"
            % (page, other)).encode("utf-8"))
        run = self.host(*(self.LANDMARKS + ["--pages", listing]))
        self.assertEqual(0, run.status, run.err)
        self.assertEqual(["■一", "■二 三", "■台風十号が上陸", "■新幹線が 運転再開"],
                         self.stripped(run))
        bad = self.file("bad.txt", "%s\nnews-start: \"<ul>\n" % page)
        run = self.host("--pages", bad)
        self.assertEqual(64, run.status)
        self.assertEqual("vantoki-host: --pages %s: line 2: news-start: no "
                         "closing quote" % bad, run.err.splitlines()[0])

    def test_the_dry_run_shows_what_the_landmarks_catch(self):
        page = self.list_page()
        run = self.host(*(self.LANDMARKS + ["--show-landmarks", page]))
        self.assertEqual(0, run.status, run.err)
        self.assertEqual(['headline 1: <a href="a.html">台風十号が上陸</a>',
                          "headline 2: 新幹線が^M^J  運転再開"],
                         run.out.splitlines())
        long = self.file("long.html", "<ul>" + "".join(
            "<li>%d%s\x1b</li>" % (i, "長" * 150) for i in range(8)))
        run = self.host("--show-landmarks", "--news-start", "<ul>",
                        "--headline-start", "<li>", "--headline-end", "</li>",
                        long)
        lines = run.out.splitlines()
        self.assertEqual(6, len(lines), run.out)
        self.assertEqual("headline 1 (its first 200 bytes): 0" + "長" * 99,
                         lines[0])
        self.assertEqual("(more headlines follow)", lines[5])
        self.assertEqual([], controls_in(run.out.encode("utf-8")))
        missing = os.path.join(self.work, "missing.html")
        run = self.host(*(self.LANDMARKS + ["--show-landmarks", missing]))
        self.assertEqual(1, run.status)
        self.assertEqual("", run.out)
        self.assertEqual(["vantoki-host: %s: the page file could not be "
                          "opened: No such file or directory" % missing],
                         run.err.splitlines())

    def test_the_copy_leaves_no_file_behind(self):
        if ARGS.emulator or ARGS.wrapper:
            self.skipTest("TMPDIR does not reach the host alone")
        temp = os.path.join(self.work, "tmp")
        os.mkdir(temp)
        env = dict(os.environ, TMPDIR=temp)
        page = self.list_page()
        for extra in ([], ["--show-landmarks"], ["--atom"]):
            run = self.host(*(self.LANDMARKS + extra + [page]), env=env)
            self.assertEqual(0, run.status, run.err)
            self.assertEqual([], os.listdir(temp), extra)
        with open(page, "rb") as f:
            data = f.read()
        run = self.host(*(self.LANDMARKS + ["-"]), env=env, stdin=data)
        self.assertEqual(["■台風十号が上陸", "■新幹線が 運転再開"],
                         self.stripped(run))
        self.assertEqual([], os.listdir(temp))


class Interrupts(HostCase):
    """An interrupt ends the host by its signal wherever the host is: also
    in a call that nothing cuts short (the reading of a --pages file, the
    plug-in's load reading a large settings file), at once, and leaving no
    file of its own behind."""

    def setUp(self):
        super().setUp()
        if ARGS.emulator:
            self.skipTest("POSIX signals")

    def wait_until(self, process, condition, what):
        deadline = time.monotonic() + 120
        while not condition():
            self.assertIsNone(process.poll(), "the host ended before " + what)
            self.assertLess(time.monotonic(), deadline, "never " + what)
            time.sleep(0.05)

    def blocked(self, process):
        """Whether the host sleeps and has used no processor time for half
        a second: it waits in a call."""
        def ticks():
            with open("/proc/%d/stat" % process.pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            return fields[0], int(fields[11]) + int(fields[12])
        state, before = ticks()
        time.sleep(0.5)
        return state == "S" and ticks() == ("S", before)

    def holds_open(self, process, path):
        """Whether the host has the file at path open."""
        folder = "/proc/%d/fd" % process.pid
        try:
            return path in [os.readlink(os.path.join(folder, fd))
                            for fd in os.listdir(folder)]
        except OSError:
            return False  # a descriptor closed while the list was read

    def interrupt(self, sig, args, ready, what, env=None):
        """Starts the host with args, sends sig once ready(process) holds;
        answers (status, out, err) of a host that ended within a minute of
        the signal."""
        process = subprocess.Popen(
            RUNNER.command(args), cwd=self.work, env=env,
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE)
        try:
            self.wait_until(process, lambda: ready(process), what)
            process.send_signal(sig)
            out, err = process.communicate(timeout=60)
        finally:
            process.kill()
            process.communicate()
        if ARGS.wrapper:
            # The checker's leak report of a process ended inside the
            # plug-in holds the C library's record of the loaded plug-in,
            # "possibly lost": no error of the checker's, and no fault of
            # the host's. Any other report stays.
            err = re.sub(rb"(?m)^(==\d+==) \S+ bytes in \d+ blocks are "
                         rb"possibly lost in loss record .*\n(\1 .+\n)*"
                         rb"\1 \n", b"", err)
        return process.returncode, out, err

    def test_while_the_pages_file_is_read(self):
        # A FIFO that no one writes to (the open waits), and one whose
        # writer wrote part of a line and stays (the read waits).
        fifo = os.path.join(self.work, "pages.fifo")
        os.mkfifo(fifo)
        for sig in (signal.SIGTERM, signal.SIGINT):
            result = self.interrupt(sig, ["--pages", fifo], self.blocked,
                                    "waiting for a writer")
            self.assertEqual((-sig, b"", b""), result, sig)
            writer = []

            def reading(process):
                if not writer:
                    try:
                        writer.append(os.open(fifo, os.O_WRONLY |
                                              os.O_NONBLOCK))
                    except OSError:
                        return False  # the host has not opened it yet
                    os.write(writer[0], self.sample.encode())
                return self.blocked(process)
            try:
                result = self.interrupt(sig, ["--pages", fifo], reading,
                                        "reading the pages")
            finally:
                for fd in writer:
                    os.close(fd)
            self.assertEqual((-sig, b"", b""), result, sig)

    def test_while_load_reads_a_large_settings_file(self):
        # A sparse plain file of 64 GiB: load reads it for many minutes.
        # With a state and standard input as the page, no file of the
        # run's is left: no page was saved, no state written (its lock
        # stays, as always).
        folder = self.folder("large")
        settings = os.path.join(folder, "vantoki.dat")
        with open(settings, "wb") as f:
            f.truncate(64 << 30)
        temp = self.folder("temp")
        env = None if ARGS.wrapper else dict(os.environ, TMPDIR=temp)
        for sig in (signal.SIGTERM, signal.SIGINT):
            result = self.interrupt(
                sig, ["--dir", folder, "--state", "state.json", "-"],
                lambda process: self.holds_open(process, settings),
                "in load", env=env)
            self.assertEqual((-sig, b"", b""), result, sig)
            self.assertEqual([], os.listdir(temp), "no page saved")
            self.assertEqual(["large", "state.json.lock", "temp"],
                             self.names(), "no state written")

    def names(self):
        return sorted(os.listdir(self.work))


class Names(HostCase):
    """Files named as the user named them. Under Wine the host runs with code
    page 932, which holds neither "ñ" nor an emoji, and whose best fit
    would make "niño" the "nino" beside it."""

    def setUp(self):
        super().setUp()
        self.env = (dict(os.environ, VANTOKI_WINE_LOCALE="ja")
                    if ARGS.emulator else None)

    def page(self, name, headline):
        return self.file(name, sjis(NEWS + START + headline + END))

    def test_pages_are_the_files_named_never_a_lookalike(self):
        folder = "名前ñ\U0001F600"
        for lookalike in ("nino.html", "nino-gone.html",
                          os.path.join(folder, "nino.html")):
            self.page(lookalike, "似た名前")
        named = [("niño.html", "ニーニョ"),
                 ("\U0001F600.html", "絵文字"),
                 (folder + "/niño.html", "奥のニーニョ")]
        for name, headline in named:
            self.page(name, headline)
        pages = [name for name, _ in named] + ["niño-gone.html"]
        listing = self.file(os.path.join(folder, "pages.txt"),
                            "\n".join(pages).encode("utf-8"))
        for args in (pages, ["--pages", RUNNER.windows_path(listing)]):
            run = self.host(*args, env=self.env)
            self.assertEqual(1, run.status, run.err)
            expected = "".join("==> %s <==\n■%s\n\n" % (name, headline)
                               for name, headline in named)
            self.assertEqual(expected + "==> niño-gone.html <==\n" +
                             NOT_FOUND + "\n", run.out)
            self.assertEqual("vantoki-host: niño-gone.html: the plug-in could "
                             "not open the page file: No such file or "
                             "directory\n", run.err)

    def test_state_feed_and_settings_in_folders_named_so(self):
        folder = "状態ñ\U0001F600"
        settings = self.folder(folder, "headlines=1\r\n")
        page = self.file("news.html", sjis(NEWS) + b"".join(
            sjis(START + text + END) for text in ("一", "二")))
        state = os.path.join(self.work, folder, "state.json")
        feed = os.path.join(self.work, folder, "feed.xml")
        args = ["--dir", settings, "--state", RUNNER.windows_path(state),
                "--output", RUNNER.windows_path(feed), "--atom", page]
        run = self.host(*args, env=self.env)
        self.assertEqual((0, ""), (run.status, run.err))
        root = ElementTree.parse(feed).getroot()
        self.assertEqual(["一"], [
            e.text for e in root.findall(ATOM + "entry/" + ATOM + "title")])
        with open(state, "rb") as f:
            self.assertEqual("vantoki-host state",
                             json.loads(f.readline())["format"])
        # For its owner alone: 0600 on POSIX; under Wine, which makes Unix
        # permissions of the owner-only security descriptor, none for others.
        mode = os.stat(state).st_mode
        self.assertEqual(0, mode & (0o007 if ARGS.emulator else 0o077),
                         oct(mode))
        run = self.host("--dir", settings, "--settings", env=self.env)
        separator = "\\" if ARGS.emulator else "/"
        self.assertEqual("settings file: %s%svantoki.dat" % (settings, separator),
                         run.out.splitlines()[0])
        self.assertEqual("headlines: 1", run.out.splitlines()[3][:12])


    def test_a_settings_folder_that_the_code_page_cannot_name(self):
        # No short name for a folder that is not there: load cannot be
        # handed it, and no lookalike is handed instead.
        if not ARGS.emulator:
            self.skipTest("a POSIX host hands load any folder's bytes")
        self.folder("設定n-gone", "headlines=1\r\n")
        run = self.host("--dir", "設定ñ-gone", self.sample, env=self.env)
        self.assertEqual((3, ""), (run.status, run.out))
        self.assertEqual("vantoki-host: the settings folder 設定ñ-gone cannot "
                         "be written in the system's code page, in which the "
                         "plug-in takes it: name another with --dir\n",
                         run.err)

def main():
    global ARGS, RUNNER
    # The host's system settings folder (none under Wine): the tests' tree
    # names one inside itself.
    ARGS, RUNNER, rest = test_main([("--system-folder", {"default": ""})])
    run_cases(rest)


if __name__ == "__main__":
    main()
