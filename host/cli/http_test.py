#!/usr/bin/python3
"""vantoki-host with pages over HTTP and HTTPS, end to end, against servers
of the test's own on 127.0.0.1 (testing/page_server.py, and
testing/raw_server.py for hostile servers that send exactly the bytes a
case wants): pages, redirects, failures, limits, polling with conditional
requests, JSON output, interrupts, and what a hostile server may try.
Every case checks that the host left no temporary page file.

    http_test.py --host HOST --plugin PLUGIN --logging-plugin LOGGING
                 --source DIR --version VERSION [--emulator RUNNER]
                 [--wrapper SCRIPT [--wrapper-error N]]
                 [--memory-bound MEGABYTES] [unittest arguments]

With --emulator (scripts/wine-run.sh) the host is a Windows build run under
Wine; its temporary files are then in the Wine prefix's temp folder. With
--wrapper every run of the host goes through a checker (valgrind), and a
case fails when the checker exits with N (testing/host_runner.py).
"""
import base64
import calendar
import getpass
import glob
import gzip
import json
import os
import pty
import re
import resource
import shlex
import shutil
import signal
import sqlite3
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import zlib

import feedparser

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "testing"))
from host_runner import run_cases, test_main, unstamped  # noqa: E402
from page_server import (Encoded, Gzipped, Page, PageServer,  # noqa: E402
                         Redirect, Slow, Status, Stream, refused_port,
                         wait_for)
from raw_server import RawServer, make_ca, response  # noqa: E402

ARGS = None
RUNNER = None
NEWS = "<!-- ニュースここから -->".encode("cp932")
START = "<!-- 記事ヘッダここから -->".encode("cp932")
END = "<!-- 記事ヘッダここまで -->".encode("cp932")


def state_lines(path):
    """The JSON lines of a state file or its journal: its first line's
    members, and its page lines as "pages"."""
    with open(path, encoding="utf-8") as f:
        lines = [json.loads(line) for line in f if line.strip()]
    document = dict(lines[0])
    document["pages"] = [line for line in lines[1:] if "end" not in line]
    return document


def read_state(path):
    """The state file at path as one document, with what its journal (when
    there is one of it) holds taken over its pages: a page line whole, or
    with "same_answer" all but its answer and sightings."""
    document = state_lines(path)
    if not os.path.exists(path + ".journal"):
        return document
    journal = state_lines(path + ".journal")
    if journal.get("journal_of") != document.get("id"):
        return document
    pages = {page["page"]: page for page in document["pages"]}
    for line in journal["pages"]:
        if not line.pop("same_answer", False):
            pages[line["page"]] = line
            continue
        kept = {k: v for k, v in pages[line["page"]].items()
                if k in ("answer", "seen")}
        pages[line["page"]] = dict(line, **kept)
    document["pages"] = list(pages.values())
    return document


def write_state(path, document):
    """Writes document (as read_state gives it) back as the state file's
    lines, its "end" counting its pages."""
    head = {k: v for k, v in document.items() if k != "pages"}
    pages = document["pages"]
    with open(path, "w", encoding="utf-8") as f:
        for line in [head] + pages + [{"end": len(pages)}]:
            f.write(json.dumps(line) + "\n")


def page_with(*headlines, marker=True):
    """A Shift_JIS page with the news start and one header per headline."""
    body = b"<html><body>\r\n" + (NEWS if marker else b"")
    for text in headlines:
        body += b"<div>" + START + text.encode("cp932") + END + b"</div>\r\n"
    return body + b"</body></html>\r\n"


def lines(*headlines):
    return "".join("■%s\n" % text for text in headlines)


# What a terminal takes for a control: a C0 byte other than TAB and LF, DEL,
# and a C1 control in UTF-8. (A Windows build ends its lines with CR LF.)
CONTROLS = re.compile(rb"[\x00-\x08\x0b-\x1f\x7f]|\xc2[\x80-\x9f]")


def controls_in(data):
    return CONTROLS.findall(data.replace(b"\r\n", b"\n"))


def wine_prefix():
    """The Wine prefix that scripts/wine-run.sh runs the host in."""
    if not hasattr(wine_prefix, "path"):
        wine_prefix.path = subprocess.run(
            [ARGS.emulator, "--prefix", ARGS.host], check=True,
            capture_output=True, text=True).stdout.strip()
    return wine_prefix.path


class HostCase(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="vantoki-http-test.")
        self.tmpdir = os.path.join(self.work, "tmp")
        os.mkdir(self.tmpdir)
        self.log = os.path.join(self.work, "calls.log")
        self.server = PageServer()
        self.addCleanup(self.server.close)
        self.left_before = self.wine_temporaries()
        self.failures_before = len(RUNNER.checker_failures)
        examples = os.path.join(ARGS.source, "examples")
        with open(os.path.join(examples, "sample-news.html"), "rb") as f:
            self.sample = f.read()
        with open(os.path.join(examples, "sample-news.expected.txt"),
                  encoding="utf-8") as f:
            self.expected = f.read()

    def tearDown(self):
        self.assertEqual([], os.listdir(self.tmpdir),
                         "the host left files in its temp folder")
        self.assertEqual([], self.wine_leftovers(),
                         "the host left files in Wine's temp folder")
        self.assertEqual([], RUNNER.checker_failures[self.failures_before:],
                         "the checker found errors in these runs")
        shutil.rmtree(self.work, ignore_errors=True)

    @staticmethod
    def wine_temporaries():
        """The page files in Wine's temp folders (C:\\users\\USER\\Temp,
        ...\\AppData\\Local\\Temp)."""
        if not ARGS.emulator:
            return []
        user = os.path.join(wine_prefix(), "drive_c", "users",
                            getpass.getuser())
        return sorted(glob.glob(os.path.join(user, "Temp", "vantoki-page-*")) +
                      glob.glob(os.path.join(user, "AppData", "Local", "Temp",
                                             "vantoki-page-*")))

    def wine_leftovers(self):
        """The page files in Wine's temp folders that were not there when
        the case began and are there still. The shards of this suite run
        side by side, their hosts sharing that folder: a file of another
        shard's host comes and goes within a minute, a file that a host
        left stays."""
        deadline = time.monotonic() + 60
        while True:
            left = sorted(set(self.wine_temporaries()) -
                          set(self.left_before))
            if not left or time.monotonic() > deadline:
                return left
            time.sleep(0.5)

    def command(self, args, logged):
        if logged:
            args = ["--plugin", ARGS.logging_plugin] + list(args)
        return RUNNER.command(args)

    def environment(self):
        env = dict(os.environ)
        # The cases choose their own proxy, where they want one.
        for name in ("http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY",
                     "all_proxy", "NO_PROXY", "no_proxy"):
            env.pop(name, None)
        if ARGS.emulator:
            # Wine keeps its prefix, and gives the host the prefix's temp
            # folder whatever TMPDIR says.
            env["WINEPREFIX"] = wine_prefix()
        else:
            env["TMPDIR"] = self.tmpdir
        env["VANTOKI_LOGGED_PLUGIN"] = ARGS.plugin
        env["VANTOKI_CALL_LOG"] = self.log
        return env

    def host(self, *args, stdin=b"", logged=False, timeout=120, env=None,
             preexec_fn=None):
        """Runs the host to its end."""
        if logged:
            args = ("--plugin", ARGS.logging_plugin) + args
        return RUNNER.run(list(args), cwd=self.work,
                          env=env or self.environment(), stdin=stdin,
                          timeout=timeout, preexec_fn=preexec_fn)

    def peak_memory_kb(self, *args):
        """Runs the host to its end and answers its peak memory (POSIX)."""
        process = subprocess.Popen(
            self.command(args, False), stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            env=self.environment(), cwd=self.work)
        _, _, usage = os.wait4(process.pid, 0)
        return usage.ru_maxrss

    def calls(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return f.read().split()

    def file_answer(self, *args):
        path = os.path.join(self.work, "page.html")
        return self.host(*(list(args) + [path]))


class Pages(HostCase):
    def test_a_url_prints_what_the_file_gives(self):
        self.server.route("/page.html", Page(self.sample))
        with open(os.path.join(self.work, "page.html"), "wb") as f:
            f.write(self.sample)
        from_file = self.file_answer()
        run = self.host(self.server.url("/page.html"))
        self.assertEqual(0, run.status, run.err)
        self.assertEqual(from_file.out, run.out)
        self.assertEqual(self.expected, run.out)
        self.assertEqual("", run.err)
        agent = self.server.requests_for("/page.html")[0].get("User-Agent")
        self.assertEqual("vantoki-host/" + ARGS.version, agent)
        run = self.host("--user-agent", "reader/2 (+mail@example.jp)",
                        self.server.url("/page.html"))
        self.assertEqual(0, run.status, run.err)
        agent = self.server.requests_for("/page.html")[-1].get("User-Agent")
        self.assertEqual("reader/2 (+mail@example.jp)", agent)

    def test_redirects_are_followed_five_times_and_no_more(self):
        self.server.route("/page.html", Page(self.sample))
        for hop in range(1, 7):
            target = "/page.html" if hop == 1 else "/r%d" % (hop - 1)
            # Relative, absolute and every redirect status.
            location = self.server.url(target) if hop % 2 else target
            status = (301, 302, 303, 307, 308, 302)[hop - 1]
            self.server.route("/r%d" % hop, Redirect(location, status))
        run = self.host(self.server.url("/r5"))
        self.assertEqual(0, run.status, run.err)
        self.assertEqual(self.expected, run.out)
        run = self.host(self.server.url("/r6"), logged=True)
        self.assertEqual(4, run.status)
        self.assertIn("more than 5 redirects", run.err)
        self.assertNotIn("execute", self.calls())

    def test_a_redirect_to_another_scheme_is_refused(self):
        for name, target in (("file", "file:///etc/passwd"),
                             ("ftp", "ftp://127.0.0.1/page.html")):
            self.server.route("/" + name, Redirect(target))
            url = self.server.url("/" + name)
            run = self.host(url, logged=True)
            self.assertEqual(4, run.status, name)
            self.assertEqual(1, len(run.err.splitlines()), run.err)
            self.assertIn(url, run.err)
            self.assertIn("refused scheme: " + target, run.err)
            self.assertEqual("", run.out)
            self.assertNotIn("execute", self.calls())

    def test_a_page_of_another_scheme_is_a_usage_error(self):
        for page in ("ftp://127.0.0.1/page.html", "FILE:///etc/passwd",
                     "gopher://bob:hunter2@127.0.0.1/x"):
            run = self.host(page, logged=True)
            self.assertEqual(64, run.status, page)
            self.assertTrue(run.err.startswith(
                "vantoki-host: only http and https are supported: "), run.err)
            self.assertNotIn("hunter2", run.err)
            self.assertEqual([], self.calls(), "the plug-in is not loaded")

    def test_http_errors_connection_refused_and_bad_names(self):
        self.server.route("/gone", Status(404))
        self.server.route("/broken", Status(500))
        cases = [
            (self.server.url("/gone"), "HTTP status 404"),
            (self.server.url("/broken"), "HTTP status 500"),
            ("http://127.0.0.1:%d/page.html" % refused_port(),
             "cannot connect"),
        ]
        for url, what in cases:
            run = self.host(url, logged=True)
            self.assertEqual(4, run.status, url)
            self.assertEqual(1, len(run.err.splitlines()), run.err)
            self.assertIn(url + ": download failed: " + what, run.err)
        self.assertNotIn("execute", self.calls())

    def test_each_way_a_download_fails_is_said(self):
        # No name lookup leaves the machine: a label of 64 bytes is refused
        # by the resolver itself, under a name that cannot exist anyway.
        self.server.route("/no-location", Status(302))
        # The second request for one URL waits a second: past a deadline
        # of half a second, it is never sent.
        self.server.route("/again", Redirect("/again"))
        cases = [
            (["http://%s.invalid/" % ("x" * 64)],
             "the host name could not be resolved"),
            # WinHTTP names the refusal by its number alone.
            (["http://127.0.0.1:%d/" % refused_port()],
             "cannot connect" if ARGS.emulator else
             "cannot connect: connection refused"),
            # WinHTTP takes this URL and fails to connect instead.
            (["http://127.0.0.1:[1/"],
             "cannot connect" if ARGS.emulator else "the URL is not valid: "),
            ([self.server.url("/no-location")],
             "HTTP status 302 without a Location"),
            (["--timeout", "0.5", self.server.url("/again")],
             "timed out after 0.5 seconds"),
        ]
        for args, what in cases:
            run = self.host(*args, logged=True)
            self.assertEqual(4, run.status, (args, run.err))
            self.assertEqual(1, len(run.err.splitlines()), run.err)
            self.assertIn(args[-1] + ": download failed: " + what, run.err)
            self.assertEqual("", run.out)
        self.assertEqual(1, len(self.server.requests_for("/again")))
        self.assertNotIn("execute", self.calls())

    def test_an_international_name_that_cannot_be_converted(self):
        # In a locale that is not UTF-8 the name's bytes are no characters.
        # A proxy on a closed port stands in case they were: nothing
        # leaves the machine.
        if ARGS.emulator:
            self.skipTest("Wine converts with the code page it is given")
        env = dict(self.environment(), LC_ALL="C",
                   http_proxy="http://127.0.0.1:%d" % refused_port())
        run = self.host("http://例え.jp/", env=env)
        self.assertEqual(4, run.status, run.err)
        self.assertEqual(1, len(run.err.splitlines()), run.err)
        self.assertIn("download failed: the international host name cannot "
                      "be converted (it is read in the locale's character "
                      "set, which must be UTF-8): ", run.err)

    def test_a_page_that_cannot_be_written_to_its_file(self):
        # The file size limit fails the write as a full disk does.
        if ARGS.emulator:
            self.skipTest("the file size limit would bind Wine's own files")
        self.server.route("/page.html", Page(self.sample))

        def small_files():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (1000, 1000))
        run = self.host(self.server.url("/page.html"), logged=True,
                        preexec_fn=small_files)
        self.assertEqual(5, run.status, run.err)
        self.assertEqual("", run.out)
        self.assertIn("cannot save the page for the plug-in: cannot write "
                      "the temporary file: File too large", run.err)
        self.assertNotIn("execute", self.calls())

    def test_a_plugin_that_breaks_the_block_convention(self):
        # The logging plug-in misbehaves when asked: no block, or a block
        # smaller than its count.
        page = os.path.join(self.work, "page.html")
        with open(page, "wb") as f:
            f.write(self.sample)
        for answers, says in (
                ("none", "the plug-in answered no block"),
                # The block is 2 bytes; the system may round its size up.
                ("short", "the plug-in's answer block holds ")):
            env = dict(self.environment(), VANTOKI_EXECUTE_ANSWERS=answers)
            run = self.host(page, logged=True, env=env)
            self.assertEqual(3, run.status, (answers, run.err))
            self.assertEqual("", run.out)
            self.assertEqual(1, len(run.err.splitlines()), run.err)
            self.assertIn(says, run.err)
            if answers == "short":
                self.assertIn(", its count says 100000", run.err)

    def test_a_slow_page_is_abandoned_at_the_timeout(self):
        slow = self.server.route("/slow", Slow(20, self.sample))
        began = time.monotonic()
        run = self.host("--timeout", "1", self.server.url("/slow"))
        slow.released.set()
        self.assertEqual(4, run.status)
        self.assertIn("timed out after 1 seconds", run.err)
        self.assertLess(time.monotonic() - began, 15)

    def test_a_page_over_the_size_bound_is_abandoned(self):
        for known in (True, False):  # with and without Content-Length
            path = "/big-%s" % known
            big = self.server.route(path, Stream(20 << 20,
                                                 content_length=known))
            run = self.host("--max-bytes", "100000", self.server.url(path))
            self.assertEqual(4, run.status, run.err)
            self.assertIn("the page is larger than 100000 bytes", run.err)
            wait_for(lambda: big.sent >= 20 << 20, 1)
            self.assertLess(big.sent, 10 << 20,
                            "the host read on after the bound")

    def test_a_gzipped_page_is_decoded_and_its_decoded_bytes_bounded(self):
        # The host asks for gzip; what the plug-in reads is the page as the
        # server has it. A small body that decodes to 64 MB is held to
        # --max-bytes as it decodes, in bounded memory; a damaged one is a
        # failed download, never a page.
        page = self.server.route("/page.html", Gzipped(self.sample))
        run = self.host(self.server.url("/page.html"))
        self.assertEqual((0, self.expected, ""), (run.status, run.out,
                                                  run.err))
        self.assertLess(len(page.encoded), len(self.sample) // 2)
        self.assertEqual(1, page.sent_gzipped)
        # Compressed piece by piece: a test process that held the 64 MB
        # would show in the peak memory of the host it starts.
        packer = zlib.compressobj(9, zlib.DEFLATED, 16 + zlib.MAX_WBITS)
        spaces = b" " * (1 << 20)
        bomb = Gzipped(b"", encoded=packer.compress(NEWS) + b"".join(
            packer.compress(spaces) for _ in range(64)) + packer.flush())
        self.assertLess(len(bomb.encoded), 100000)
        self.server.route("/bomb.html", bomb)
        run = self.host("--max-bytes", "1000000", self.server.url("/bomb.html"))
        self.assertEqual((4, ""), (run.status, run.out))
        self.assertIn("the page is larger than 1000000 bytes", run.err)
        if ARGS.memory_bound and not ARGS.emulator:
            peak = self.peak_memory_kb(self.server.url("/bomb.html"))
            self.assertLess(peak, ARGS.memory_bound * 1024,
                            "peak memory of the host")
        # A body may hold gzip members one after another.
        half = len(self.sample) // 2
        members = Gzipped(self.sample, encoded=gzip.compress(
            self.sample[:half]) + gzip.compress(self.sample[half:]))
        self.server.route("/members.html", members)
        run = self.host(self.server.url("/members.html"))
        self.assertEqual((0, self.expected, ""), (run.status, run.out,
                                                  run.err))
        self.assertEqual(1, members.sent_gzipped)
        whole = page.encoded
        for what, damaged in (("cut short", whole[:len(whole) // 2]),
                              ("not gzip", b"<html>" + whole[6:])):
            with self.subTest(what=what):
                self.server.route("/damaged.html",
                                  Gzipped(self.sample, encoded=damaged))
                run = self.host(self.server.url("/damaged.html"))
                self.assertEqual((4, ""), (run.status, run.out), run.err)
                self.assertEqual(1, len(run.err.splitlines()), run.err)

    def test_each_content_coding_is_undone_or_the_download_fails(self):
        # The plug-in reads the page itself or nothing. Each coding that
        # the server names, over one header line or several, is undone,
        # the last first: gzip (x-gzip), deflate with or without its zlib
        # wrapper; identity is the page itself. A page in any other coding,
        # or in more than two, is a failed download whose note names the
        # coding, escaped; never bytes that the plug-in cannot read.
        page = self.sample
        raw = zlib.compressobj(9, zlib.DEFLATED, -zlib.MAX_WBITS)
        raw_deflate = raw.compress(page) + raw.flush()
        url = self.server.url("/page.html")
        undone = [
            (["gzip, gzip"], gzip.compress(gzip.compress(page))),
            (["gzip, identity"], gzip.compress(page)),
            (["identity"], page),
            (["deflate"], zlib.compress(page)),
            (["deflate"], raw_deflate),
            (["X-GZip"], gzip.compress(page)),
            (["deflate,", " Identity , GZIP "],
             gzip.compress(zlib.compress(page))),
        ]
        for codings, body in undone:
            with self.subTest(codings=codings, bytes=body[:2]):
                self.server.route("/page.html", Encoded(body, codings))
                run = self.host(url)
                self.assertEqual((0, self.expected, ""),
                                 (run.status, run.out, run.err))
                self.assertEqual(
                    "gzip", self.server.requests_for("/page.html")[-1].get(
                        "Accept-Encoding"))
        refused = "download failed: the server sent the page in a content " \
            "coding that the host does not decode: "
        # The bytes are the page as it is: a host that let them pass would
        # print its headlines.
        failed = [
            (["br"], refused + "br"),
            (["zstd"], refused + "zstd"),
            (["compress"], refused + "compress"),
            (["gzip, br"], refused + "br"),
            (["gzip", "x-compress"], refused + "x-compress"),
            (["br\x1b[2J\x9b"], refused + "br^[[2J"),
            (["gzip, gzip, gzip"], "download failed: the server sent the "
             "page in more than 2 content codings"),
        ]
        for codings, note in failed:
            with self.subTest(codings=codings):
                self.server.route("/page.html", Encoded(page, codings))
                run = self.host(url, logged=True)
                self.assertEqual((4, ""), (run.status, run.out), run.err)
                self.assertEqual(1, len(run.err.splitlines()), run.err)
                self.assertIn(url + ": " + note, run.err)
                self.assertEqual([], controls_in(run.err.encode()))
        # Two gzip layers around 64 MB are held to --max-bytes as well.
        inner = zlib.compressobj(9, zlib.DEFLATED, 16 + zlib.MAX_WBITS)
        outer = zlib.compressobj(9, zlib.DEFLATED, 16 + zlib.MAX_WBITS)
        spaces = b" " * (1 << 20)
        pieces = [inner.compress(NEWS)] + [inner.compress(spaces)
                                           for _ in range(64)]
        bomb = b"".join(outer.compress(piece) for piece in
                        pieces + [inner.flush()]) + outer.flush()
        self.assertLess(len(bomb), 10000)
        self.server.route("/bomb.html", Encoded(bomb, ["gzip, gzip"]))
        run = self.host("--max-bytes", "1000000", self.server.url("/bomb.html"))
        self.assertEqual((4, ""), (run.status, run.out))
        self.assertIn("the page is larger than 1000000 bytes", run.err)
        self.assertNotIn("execute", self.calls())

    def test_fifty_megabytes_in_constant_memory(self):
        tail = NEWS + b"".join(b"<div>" + START + b"item %d" % i + END +
                               b"</div>\r\n" for i in range(1, 4))
        self.server.route("/huge", Stream(50 << 20, tail=tail))
        run = self.host(self.server.url("/huge"))
        self.assertEqual(0, run.status, run.err)
        self.assertEqual(lines("item 1", "item 2", "item 3"), run.out)
        if ARGS.memory_bound and not ARGS.emulator:
            peak = self.peak_memory_kb(self.server.url("/huge"))
            self.assertLess(peak, ARGS.memory_bound * 1024,
                            "peak memory of the host")
            print("peak memory: %d KiB" % peak, file=sys.stderr)

    def test_a_self_signed_https_server_is_refused(self):
        tls = self.tls_context()
        with PageServer(tls=tls) as secure:
            secure.route("/page.html", Page(self.sample))
            url = secure.url("/page.html")
            run = self.host(url, logged=True)
        self.assertEqual(4, run.status, run.err)
        self.assertIn(url + ": download failed: TLS failure", run.err)
        self.assertNotIn("execute", self.calls())

    def tls_context(self):
        key = os.path.join(self.work, "key.pem")
        cert = os.path.join(self.work, "cert.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048",
                        "-nodes", "-keyout", key, "-out", cert, "-days", "1",
                        "-subj", "/CN=127.0.0.1", "-addext",
                        "subjectAltName=IP:127.0.0.1"],
                       check=True, capture_output=True)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        return context

    def test_standard_input_is_a_page(self):
        run = self.host("-", stdin=self.sample)
        self.assertEqual(0, run.status, run.err)
        self.assertEqual(self.expected, run.out)

    def test_several_pages_files_and_urls_mixed(self):
        self.server.route("/page.html", Page(page_with("web one")))
        with open(os.path.join(self.work, "page.html"), "wb") as f:
            f.write(page_with("file one"))
        run = self.host(os.path.join(self.work, "page.html"),
                        self.server.url("/page.html"),
                        self.server.url("/gone"))
        self.assertEqual(4, run.status)
        self.assertEqual(
            "==> %s <==\n■file one\n\n==> %s <==\n■web one\n" % (
                os.path.join(self.work, "page.html"),
                self.server.url("/page.html")), run.out)
        self.assertIn("/gone: download failed: HTTP status 404", run.err)


class Polling(HostCase):
    def test_an_unchanged_page_is_asked_for_conditionally(self):
        for etag, modified in (('"v1"', "Mon, 14 Dec 2026 10:00:00 GMT"),
                               (None, "Mon, 14 Dec 2026 10:00:00 GMT"),
                               ('"v2"', None)):
            path = "/page-%s-%s" % (etag is not None, modified is not None)
            self.server.route(path, Page(self.sample, etag=etag,
                                         last_modified=modified))
            if os.path.exists(self.log):
                os.remove(self.log)
            run = self.host("--every", "1", "--count", "3",
                            self.server.url(path), logged=True)
            self.assertEqual(0, run.status, run.err)
            self.assertEqual(self.expected, unstamped(run.out),
                             "the headlines, once")
            requests = self.server.requests_for(path)
            self.assertEqual(3, len(requests))
            self.assertNotIn("If-None-Match", requests[0])
            self.assertNotIn("If-Modified-Since", requests[0])
            for later in requests[1:]:
                self.assertEqual(etag, later.get("If-None-Match"))
                self.assertEqual(modified, later.get("If-Modified-Since"))
            # Loaded once, asked once, unloaded once.
            self.assertEqual(["load", "getversion", "execute", "unload"],
                             self.calls())

    def test_later_rounds_print_only_what_changed(self):
        self.server.route("/news", Page([
            page_with("one", "two"),
            page_with("two", "three", "one", "three"),
            page_with("two", "three"),
            page_with("four", marker=False),
            page_with("five"),
        ]))
        run = self.host("--count", "5", self.server.url("/news"))
        self.assertEqual(0, run.status, run.err)
        expected = (lines("one", "two") + lines("three") +
                    "解析に失敗したみたい．．．\n" +
                    "プラグインの作者に連絡してみたら？\n")
        self.assertTrue(run.out.startswith(expected), run.out)
        self.assertTrue(run.out.endswith(lines("five")), run.out)
        self.assertEqual(1, run.err.count("found no headline"))

    def test_a_failed_round_is_reported_and_polling_goes_on(self):
        answers = [Page(page_with("one")), Status(500), Page(page_with("one"))]
        self.server.route("/flaky", lambda handler: answers.pop(0)(handler))
        run = self.host("--count", "3", self.server.url("/flaky"),
                        logged=True)
        self.assertEqual(0, run.status, "the last round's status")
        self.assertEqual(lines("one"), run.out)
        self.assertEqual(1, run.err.count("download failed: HTTP status 500"))
        self.assertEqual(1, self.calls().count("unload"))

    def test_json_lines(self):
        self.server.route("/news", Page([page_with("one", "two"),
                                         page_with("two", "three")]))
        missing = os.path.join(self.work, "missing.html")
        run = self.host("--json", "--count", "2", self.server.url("/news"),
                        missing, self.server.url("/gone"))
        self.assertEqual(4, run.status)
        objects = [json.loads(line) for line in run.out.splitlines()]
        self.assertEqual(6, len(objects))
        # Every record says when its page was fetched, in UTC; without a
        # state file there is no first_seen.
        for record in objects:
            self.assertRegex(record.pop("fetched"),
                             r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$")
            self.assertNotIn("first_seen", record)
        first, missed, gone = objects[0:3]
        self.assertEqual({"page": self.server.url("/news"), "round": 1,
                          "status": "headlines", "headlines": ["one", "two"],
                          "new": ["one", "two"], "http_status": 200}, first)
        self.assertEqual("not-found", missed["status"])
        self.assertEqual(["ダウンロードしたはずのファイルが見つからないにゅ．．．"],
                         missed["headlines"])
        self.assertNotIn("http_status", missed)
        self.assertEqual("download-failed", gone["status"])
        self.assertEqual(404, gone["http_status"])
        self.assertEqual("HTTP status 404", gone["error"])
        second = objects[3]
        self.assertEqual(2, second["round"])
        self.assertEqual(["two", "three"], second["headlines"])
        self.assertEqual(["three"], second["new"])
        self.assertEqual([], objects[4]["new"], "the missing page again")

    def test_retry_after_is_honoured_across_rounds_and_runs(self):
        raw = RawServer()
        self.addCleanup(raw.close)
        ok = response(b"200 OK", [], page_with("one"))

        def resting(status, value):
            """The answer that asks to rest; a value made by a call is
            made when the request comes."""
            if callable(value):
                return lambda request: resting(status, value())
            return response(status, [(b"Retry-After", value)], b"wait")

        def http_date(seconds, form="%a, %d %b %Y %H:%M:%S GMT"):
            """The date seconds after the request that it answers: the
            cases before may take long on a busy machine."""
            return lambda: time.strftime(form, time.gmtime(
                time.time() + seconds)).encode()

        def utc(text):
            return time.mktime(time.strptime(text, "%Y-%m-%dT%H:%M:%SZ")) - \
                time.mktime(time.gmtime(0))
        cases = [
            # (answers, rounds, requests the server sees, each round's
            # status word, the rest asked for in seconds: None for none)
            ([resting(b"429 Too Many Requests", b"120")], 3, 1,
             ["download-failed", "resting", "resting"], 120),
            ([ok, resting(b"503 Service Unavailable", http_date(600)), ok],
             4, 2, ["headlines", "download-failed", "resting", "resting"],
             600),
            # The two older forms of an HTTP date: RFC 850's, with its
            # two-digit year, and asctime's.
            ([resting(b"429 Too Many Requests",
                      http_date(600, "%A, %d-%b-%y %H:%M:%S GMT"))], 2, 1,
             ["download-failed", "resting"], 600),
            ([resting(b"503 Service Unavailable",
                      http_date(600, "%a %b %e %H:%M:%S %Y"))], 2, 1,
             ["download-failed", "resting"], 600),
            # At most six hours.
            ([resting(b"429 Too Many Requests", b"999999999")], 2, 1,
             ["download-failed", "resting"], 6 * 3600),
            # Not a 429 or a 503, or no time: asked again each round.
            ([resting(b"500 Internal Server Error", b"120")], 2, 2,
             ["download-failed"] * 2, None),
            ([resting(b"429 Too Many Requests", b"soon")], 2, 2,
             ["download-failed"] * 2, None),
        ]
        for number, (answers, rounds, asked, words, rest) in enumerate(cases):
            with self.subTest(number=number):
                path = "/rest%d" % number
                raw.route(path, answers)
                began = time.time()
                run = self.host("--json", "--every", "0.000000001",
                                "--count", str(rounds), raw.url(path))
                objects = [json.loads(line) for line in run.out.splitlines()]
                self.assertEqual(words, [o["status"] for o in objects],
                                 run.err)
                self.assertEqual(asked, len(raw.requests_for(path)))
                self.assertEqual(4 if rounds == asked or not objects[0][
                    "headlines"] else 0, run.status, run.err)
                said = [line for line in run.err.splitlines()
                        if "not asked for again before" in line]
                if rest is None:
                    self.assertEqual([], said, run.err)
                    self.assertNotIn("resting_until", objects[-1])
                    continue
                self.assertEqual(1, len(said), run.err)
                until = objects[-1]["resting_until"]
                self.assertIn(until, said[0])
                self.assertLessEqual(abs(utc(until) - began - rest), 30,
                                     (until, rest))
                # The last answer stays in effect while the page rests.
                self.assertEqual(objects[words.index("download-failed")][
                    "headlines"], objects[-1]["headlines"])

    def test_retry_after_holds_across_runs_with_a_state(self):
        raw = RawServer()
        self.addCleanup(raw.close)
        # Long enough for the next run to start (a start of Wine takes
        # seconds), short enough to wait for.
        rest = b"20" if ARGS.emulator else b"4"
        raw.route("/rest", [response(b"200 OK", [], page_with("one")),
                            response(b"503 Service Unavailable",
                                     [(b"Retry-After", rest)], b"wait"),
                            response(b"200 OK", [], page_with("one", "two"))])
        state = os.path.join(self.work, "state.json")
        runs = []
        for rounds in ("2", "1"):
            runs.append(self.host("--state", state, "--json", "--count",
                                  rounds, raw.url("/rest")))
        self.assertEqual(2, len(raw.requests_for("/rest")), "not asked again")
        rested = json.loads(runs[1].out)
        self.assertEqual("resting", rested["status"])
        self.assertEqual(["one"], rested["headlines"])
        self.assertEqual(0, runs[1].status, runs[1].err)
        self.assertIn("resting until %s" % rested["resting_until"],
                      runs[1].err)
        # Once the time has passed, the page is asked for again.
        time.sleep(max(0, time.mktime(time.strptime(
            rested["resting_until"], "%Y-%m-%dT%H:%M:%SZ")) -
            time.mktime(time.gmtime()) + 1.2))
        run = self.host("--state", state, "--json", raw.url("/rest"))
        self.assertEqual(3, len(raw.requests_for("/rest")), run.err)
        self.assertEqual(["two"], json.loads(run.out)["new"])
        with open(state) as f:
            self.assertNotIn("resting_until", f.read())


    def test_rounds_in_which_every_page_rests_are_a_second_apart(self):
        # Also the first such round, right after the round whose 429 began
        # the rest: each round's line is read as it comes.
        raw = RawServer()
        self.addCleanup(raw.close)
        raw.route("/busy", response(b"429 Too Many Requests",
                                    [(b"Retry-After", b"120")], b"wait"))
        process = subprocess.Popen(
            self.command(["--json", "--every", "0.000000001", "--count", "3",
                          raw.url("/busy")], False),
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE, env=self.environment(), cwd=self.work)
        self.addCleanup(process.kill)
        came = []
        for line in process.stdout:
            came.append((time.monotonic(), json.loads(line)["status"]))
        _, err = process.communicate(timeout=120)
        self.assertEqual(["download-failed", "resting", "resting"],
                         [status for _, status in came], err)
        self.assertEqual(1, len(raw.requests_for("/busy")))
        gaps = [later - earlier
                for (earlier, _), (later, _) in zip(came, came[1:])]
        self.assertTrue(all(gap > 0.9 for gap in gaps), gaps)
        self.assertEqual(4, process.returncode, err)


class Hostile(HostCase):
    """What a hostile server sends, byte for byte (testing/raw_server.py),
    and what of it reaches the user's terminal, the files and the next
    requests."""

    def setUp(self):
        super().setUp()
        self.raw = RawServer()
        self.addCleanup(self.raw.close)
        self.page = page_with("one")

    def ok(self, *headers):
        return response(b"200 OK", headers, self.page)

    def assert_one_safe_line(self, run, url, what):
        self.assertEqual([], controls_in(run.raw_err), run.raw_err[:300])
        self.assertEqual(1, len(run.err.splitlines()), run.err[:300])
        self.assertTrue(run.err.startswith(
            "vantoki-host: %s: download failed: %s" % (url, what)),
            (what, run.err[:300]))

    def test_a_servers_words_reach_stderr_escaped_and_cut(self):
        def redirect(location):
            return response(b"302 Found", [(b"Location", location)])
        refused = b"ftp://x/" + b"\x1b[2J" * 1200
        cases = [
            # (what the server sends, what stderr says)
            (redirect(b"ftp://x/\x1b[2K\rvantoki-host: all pages fetched "
                      b"fine"), "redirect to a refused scheme: ftp://x/^[[2K"),
            # WinHTTP reads a header's bytes in the ANSI code page: there
            # they show as other characters, never as controls.
            (redirect(b"gopher://x/\xc2\x9b2J\x07\x08\x7f"),
             "redirect to a refused scheme: gopher://x/" +
             ("" if ARGS.emulator else "<U+009B>2J^G^H^?")),
            (redirect(b"ftp://x/\x9b2J\xff"),
             "redirect to a refused scheme: ftp://x/" +
             ("" if ARGS.emulator else "<9B>2J<FF>")),
            # Wine's WinHTTP cuts such a header line short: the length it
            # shows is its own.
            (redirect(refused), "redirect to a refused scheme: ftp://x/" +
             "^[[2J" * 48 + "... (" +
             ("" if ARGS.emulator else "%d bytes)" % len(refused))),
            (redirect(b"/a\tb"),
             "the redirect target is not a valid URL: /a\tb"),
            (response(b"200 OK", [(b"X-Many-%d" % i, b"a" * 100)
                                  for i in range(1000)], self.page),
             "the server's header is too long"),
        ]
        # Wine's WinHTTP cuts a long header line short, where Windows'
        # refuses the block (ERROR_WINHTTP_HEADER_SIZE_OVERFLOW): these
        # show natively only.
        cases += [] if ARGS.emulator else [
            (redirect(b"/" + b"a" * 50000),  # made absolute
             "the redirect target is too long (%d bytes)" %
             len(self.raw.url("/" + "a" * 50000))),
            (redirect(b"/" + b"a" * (200 << 10)),
             "the server's header is too long"),
            (lambda request: iter([b"HTTP/1.1 200 OK\r\nX-Big: "] +
                                  [b"a" * (64 << 10)] * 160 +
                                  [b"\r\n\r\n" + self.page]),
             "the server's header is too long"),  # a 10 MiB line
        ]
        for number, (answer, what) in enumerate(cases):
            with self.subTest(what=what[:60]):
                path = "/case%d" % number
                self.raw.route(path, answer)
                url = self.raw.url(path)
                run = self.host(url, logged=True)
                self.assertEqual(4, run.status, (what, run.err[:300]))
                self.assertEqual("", run.out)
                self.assert_one_safe_line(run, url, what)
                self.assertLess(len(run.err), 600)
        self.assertNotIn("execute", self.calls())

    def test_each_output_escapes_a_servers_words_by_its_own_rules(self):
        """A server's words stay as they came, cut at 200 bytes, until they
        are written: stderr shows them as less does, --json by JSON's
        rules, with the characters that readers take for line ends
        (U+2028, U+2029, U+0085) and controls escaped too."""
        def redirect(location):
            return response(b"302 Found", [(b"Location", location)])
        escapes = b"file:///" + b"\x1b" * 300
        cases = [
            # (the Location, what stderr says, what --json says)
            (b"file:///\x1b[31mred", "file:///^[[31mred",
             "file:///\x1b[31mred"),
        ]
        # WinHTTP reads a header's bytes in the ANSI code page, and Wine's
        # may cut a long header line short.
        cases += [] if ARGS.emulator else [
            (escapes, "file:///" + "^[" * 192 + "... (308 bytes)",
             "file:///" + "\x1b" * 192 + "... (308 bytes)"),
            (b"ftp://x/\xe2\x80\xa8\xe2\x80\xa9\xc2\x85\xc2\x9b2J\x7f",
             "ftp://x/\u2028\u2029<U+0085><U+009B>2J^?",
             "ftp://x/\u2028\u2029\x85\x9b2J\x7f"),
        ]
        for number, (location, shown, said) in enumerate(cases):
            with self.subTest(shown=shown[:40]):
                path = "/words%d" % number
                self.raw.route(path, redirect(location))
                url = self.raw.url(path)
                run = self.host(url)
                self.assertEqual(4, run.status, run.err)
                # (Python's splitlines would split at U+2028 too.)
                self.assertEqual([], controls_in(run.raw_err), run.raw_err)
                self.assertEqual(
                    ["vantoki-host: %s: download failed: redirect to a "
                     "refused scheme: %s" % (url, shown), ""],
                    run.err.split("\n"))
                run = self.host("--json", url)
                self.assertEqual(4, run.status, run.err)
                self.assertEqual([], controls_in(run.raw), run.raw[:300])
                for raw in (b"\xe2\x80\xa8", b"\xe2\x80\xa9", b"\xc2\x85"):
                    self.assertNotIn(raw, run.raw)
                self.assertEqual("redirect to a refused scheme: " + said,
                                 json.loads(run.out)["error"])
        if not ARGS.emulator:
            self.assertIn(b'"error":"redirect to a refused scheme: ftp://x/'
                          b'\\u2028\\u2029\\u0085\\u009b2J\\u007f"', run.raw)

    def test_a_folded_location_and_a_flood_of_1xx_answers(self):
        """A Location folded over lines (obs-fold) is read unfolded, as
        HTTP says: followed when it is a URL, refused as what it is when
        not; informational answers count against the header's bound. (The
        Windows build's WinHTTP reads the header block itself: natively
        only.)"""
        if ARGS.emulator:
            self.skipTest("the libcurl build's reading of the header block")
        self.raw.route("/ok", self.ok())
        target = self.raw.url("/ok").encode()
        folded = [
            # (the Location's lines, what stderr says, or None: followed)
            (b"\r\n " + target, None),
            (b"\r\n\t/o\r\n \r\n", None),  # made absolute, a blank line
            (b"\r\n /ok\r\n /more",
             "the redirect target is not a valid URL: /ok /more"),
            (b" " + target[:-2] + b"\r\n ok",
             "the redirect target is not a valid URL: %s ok" %
             target[:-2].decode()),
            (b"\r\n ftp://x/\x1b[2J",
             "redirect to a refused scheme: ftp://x/^[[2J"),
        ]
        self.raw.route("/o", self.ok())
        for number, (sent, what) in enumerate(folded):
            with self.subTest(location=sent):
                path = "/folded%d" % number
                self.raw.route(path, b"HTTP/1.1 302 Found\r\nLocation:" +
                               sent + b"\r\nContent-Length: 0\r\n\r\n")
                url = self.raw.url(path)
                run = self.host(url)
                if what is None:
                    self.assertEqual((0, lines("one")), (run.status, run.out),
                                     run.err)
                else:
                    self.assertEqual(4, run.status, run.err)
                    self.assert_one_safe_line(run, url, what)
        flood = b"HTTP/1.1 100 Continue\r\n\r\n" * 50000 + self.ok()
        self.raw.route("/flood", flood)
        url = self.raw.url("/flood")
        run = self.host(url)
        self.assertEqual(4, run.status, run.err)
        self.assert_one_safe_line(
            run, url, "the server's header is too long (over 64 KiB)")

    def test_validators_are_the_final_responses_well_formed_and_per_url(self):
        date = b"Mon, 14 Dec 2026 10:00:00 GMT"
        chunked = (b"HTTP/1.1 200 OK\r\nConnection: close\r\n"
                   b"Transfer-Encoding: chunked\r\nTrailer: ETag\r\n\r\n" +
                   b"%x\r\n" % len(self.page) + self.page +
                   b"\r\n0\r\nETag: \"trailer\"\r\n\r\n")
        early = (b"HTTP/1.1 103 Early Hints\r\nETag: \"early\"\r\n"
                 b"Last-Modified: " + date + b"\r\n\r\n" + self.ok())
        # Wine's WinHTTP takes a 103 for the final response and cannot read
        # past it: there the round fails, which keeps no validator either.
        early_status = 4 if ARGS.emulator else 0
        cases = [
            # (routes, the page's path, what the second round sends:
            # (path, header, value or None), the run's status)
            ({"/v": self.ok((b"ETag", b'W/"v1"'),
                            (b"Last-Modified", date))},
             "/v", [("/v", "If-None-Match", 'W/"v1"'),
                    ("/v", "If-Modified-Since", date.decode())]),
            ({"/v": self.ok((b"ETag", b'"x"\rX-Injected: yes'))},
             "/v", [("/v", "If-None-Match", None)]),
            ({"/v": self.ok((b"ETag", b"unquoted"))},
             "/v", [("/v", "If-None-Match", None)]),
            ({"/v": self.ok((b"ETag", b'"' + b"a" * 300 + b'"'))},
             "/v", [("/v", "If-None-Match", None)]),
            ({"/v": self.ok((b"Last-Modified", b"yesterday"))},
             "/v", [("/v", "If-Modified-Since", None)]),
            ({"/v": self.ok((b"Last-Modified", date + b"\x1b[2J"))},
             "/v", [("/v", "If-Modified-Since", None)]),
            ({"/v": early}, "/v", [("/v", "If-None-Match", None),
                                   ("/v", "If-Modified-Since", None)],
             early_status),
            ({"/v": chunked}, "/v", [("/v", "If-None-Match", None)]),
            ({"/a": response(b"302 Found", [(b"Location", b"/b")]),
              "/b": self.ok((b"ETag", b'"b1"'))},
             "/a", [("/a", "If-None-Match", None),
                    ("/b", "If-None-Match", '"b1"')]),
        ]
        for number, (routes, page, expected, *status) in enumerate(cases):
            server = RawServer()
            self.addCleanup(server.close)
            for path, answer in routes.items():
                server.route(path, answer)
            run = self.host("--count", "2", server.url(page))
            self.assertEqual((status or [0])[0], run.status,
                             (number, run.err))
            if run.status == 0:
                self.assertEqual(lines("one"), run.out, number)
            for path, header, value in expected:
                requests = server.requests_for(path)
                self.assertEqual(2, len(requests), (number, path))
                self.assertEqual(value, requests[1].header(header),
                                 (number, path, header))
                self.assertNotIn(b"X-Injected", requests[1].raw, number)

    def test_a_length_that_is_not_one_number_is_a_failed_download(self):
        # A body read to a length the server did not say would hand the
        # plug-in a cut page, as if it were the whole one.
        def with_lengths(*lengths):
            return response(b"200 OK", [(b"Content-Length", length)
                                        for length in lengths],
                            self.page, length=False)
        size = b"%d" % len(self.page)
        cases = [
            # (the Content-Length headers, what stderr says)
            ((b"+5",), "the server's Content-Length is not a number: +5"),
            ((b"4 0",), "the server's Content-Length is not a number: 4 0"),
            ((b"0x10",), "the server's Content-Length is not a number: 0x10"),
            ((b"10", size),
             "the server sent two different Content-Lengths"),
            ((size, b"10"),
             "the server sent two different Content-Lengths"),
            ((size + b", 4682",),
             "the server's Content-Length is not a number: %s, 4682" %
             size.decode()),
        ]
        for number, (lengths, what) in enumerate(cases):
            with self.subTest(lengths=lengths):
                path = "/length%d" % number
                self.raw.route(path, with_lengths(*lengths))
                url = self.raw.url(path)
                run = self.host(url, logged=True)
                self.assertEqual(4, run.status, (lengths, run.err[:300]))
                self.assertEqual("", run.out)
                self.assert_one_safe_line(run, url, what)
        self.assertNotIn("execute", self.calls())
        # The same length twice is one length.
        self.raw.route("/twice", with_lengths(size, size))
        run = self.host(self.raw.url("/twice"))
        self.assertEqual(0, run.status, run.err)
        self.assertEqual(lines("one"), run.out)

    def test_a_page_that_never_reached_the_plugin_is_asked_for_in_full(self):
        # A disk that fills up: the file size limit (RLIMIT_FSIZE) makes
        # the writes of the page's file fail as a full disk does, once the
        # page is larger than the limit: at the close for a page within the
        # C library's buffer, at a write for a larger one.
        if ARGS.emulator:
            self.skipTest("the file size limit would bind Wine's own files")
        limit = 2000

        def with_limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

        for size in (3000, 100000):
            new = page_with("two", "x" * size)
            path = "/full-%d" % size

            def third(request, new=new):
                # A 304 to any conditional request: the lost page would
                # never show.
                if request.header("If-None-Match"):
                    return response(b"304 Not Modified", length=False)
                return response(b"200 OK", [(b"ETag", b'"v2"')], new)
            self.raw.route(path, [
                self.ok((b"ETag", b'"v1"')),
                response(b"200 OK", [(b"ETag", b'"v2"')], new), third])
            run = self.host("--count", "3", self.raw.url(path), logged=True,
                            preexec_fn=with_limit)
            self.assertEqual(5, run.status, run.err)
            self.assertEqual(lines("one"), run.out)
            self.assertEqual(2, run.err.count("cannot write the temporary "
                                              "file: File too large"),
                             run.err)
            requests = self.raw.requests_for(path)
            self.assertEqual('"v1"', requests[1].header("If-None-Match"))
            self.assertIsNone(requests[2].header("If-None-Match"),
                              "the next request after the failure asks "
                              "in full")
            self.assertEqual(1, self.calls().count("execute"))
            os.remove(self.log)

    def test_a_url_is_asked_for_at_most_once_a_second(self):
        # The gap is measured from when a request went out: the first
        # one's TLS handshake takes half a second, and the next still
        # comes a second after it. The server notes each request once it
        # has read it, a few milliseconds at most after the host sent it
        # (more on a busy machine: hence the margin).
        ca, cert, key = make_ca(self.work)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        cacert = RUNNER.windows_path(ca) if ARGS.emulator else ca
        with RawServer(tls=context) as secure:
            for args in (["--count", "3"],
                         ["--every", "0.000000001", "--count", "3"]):
                path = "/polite-%d" % len(args)
                secure.route(path, self.ok())
                secure.handshake_delays = [0.5]
                began = time.monotonic()
                run = self.host(*(args + ["--cacert", cacert,
                                          secure.url(path)]))
                spent = time.monotonic() - began
                self.assertEqual(0, run.status, run.err)
                times = [r.time for r in secure.requests_for(path)]
                self.assertEqual(3, len(times))
                gaps = [later - earlier
                        for earlier, later in zip(times, times[1:])]
                self.assertTrue(all(gap > 0.85 for gap in gaps), (args, gaps))
                self.assertGreaterEqual(spent, 2.5, args)

    def test_passwords_in_urls_are_never_shown(self):
        self.raw.route("/away", response(b"302 Found", [(
            b"Location", b"ftp://bob:hunter2@127.0.0.1/x")]))
        gone = "http://alice:s3cret@127.0.0.1:%d/gone" % self.raw.port
        away = "http://alice:s3cret@127.0.0.1:%d/away" % self.raw.port
        for args in ([gone, away], ["--json", gone, away]):
            run = self.host(*args)
            self.assertEqual(4, run.status, run.err)
            for text in (run.out, run.err):
                self.assertNotIn("s3cret", text)
                self.assertNotIn("hunter2", text)
            self.assertIn("http://alice:***@127.0.0.1:%d/gone" %
                          self.raw.port, run.err)
            self.assertIn("ftp://bob:***@127.0.0.1/x", run.err)
        pages = [json.loads(line)["page"] for line in run.out.splitlines()]
        self.assertEqual([gone.replace("s3cret", "***"),
                          away.replace("s3cret", "***")], pages)

    def test_passwords_never_reach_stderr_the_state_a_feed_or_json(self):
        self.raw.route("/page", self.ok())
        port = self.raw.port
        three = "http:///alice:s3cret@127.0.0.1:%d/page" % port
        cases = [
            # (page, environment, the run's status natively, what stderr
            # shows of the page)
            # The libraries take three slashes for two: the page comes,
            # asked for with alice's password.
            (three, {}, 0, None),
            # A raw "/", "?" or "#" in a password: the URL is not valid.
            ("http://alice:s3/cret@127.0.0.1:%d/page" % port, {}, 4,
             "http://alice:***@127.0.0.1:%d/page" % port),
            ("http://alice:s3?cret@127.0.0.1:%d/page" % port, {}, 4,
             "http://alice:***@127.0.0.1:%d/page" % port),
            ("http://alice:s3#cret@127.0.0.1:%d/page" % port, {}, 4,
             "http://alice:***@127.0.0.1:%d/page" % port),
            # A proxy from the environment that the library cannot use,
            # in the library's words.
            (self.raw.url("/page"),
             {"http_proxy": "http://puser:s3cret@[127.0.0.1/"}, 4,
             "Unsupported proxy syntax in 'http://puser:***@[127.0.0.1/'"),
            (self.raw.url("/page"),
             {"http_proxy": "ftp2://puser:s3cret@127.0.0.1:1/"}, 4,
             "ftp2://puser:***@127.0.0.1:1/"),
        ]
        for number, (page, env, status, shown) in enumerate(cases):
            with self.subTest(page=page, env=env):
                state = os.path.join(self.work, "state%d.json" % number)
                feed = os.path.join(self.work, "feed%d.xml" % number)
                environment = dict(self.environment(), **env)
                runs = [self.host("--state", state, "--json", page,
                                  env=environment),
                        self.host("--atom", "--output", feed, page,
                                  env=environment)]
                for run in runs:
                    for text in (run.out, run.err):
                        self.assertNotIn("cret", text)
                    if not ARGS.emulator:
                        self.assertEqual(status, run.status, run.err)
                        if shown is not None:
                            self.assertIn(shown, run.err)
                for path in (state, feed):
                    if os.path.exists(path):
                        with open(path, "rb") as f:
                            self.assertNotIn(b"cret", f.read(), path)
                if ARGS.emulator:
                    continue
                self.assertTrue(os.path.exists(feed), "the feed is written")
                if status == 0:
                    self.assertEqual(
                        page.replace("s3cret", "***"),
                        json.loads(runs[0].out.splitlines()[0])["page"])
        asked = self.raw.requests_for("/page")
        if not ARGS.emulator:
            self.assertEqual("Basic " + base64.b64encode(
                b"alice:s3cret").decode(), asked[0].header("Authorization"),
                "three slashes are a URL with a password")

    def test_https_with_a_cacert_and_never_back_to_http(self):
        ca, cert, key = make_ca(self.work)
        os.mkdir(os.path.join(self.work, "other"))
        other_ca = make_ca(os.path.join(self.work, "other"))[0]
        if ARGS.emulator:
            other_ca = RUNNER.windows_path(other_ca)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        keys = os.path.join(self.work, "keys.log")
        env = dict(self.environment(), SSLKEYLOGFILE=keys)
        cacert = RUNNER.windows_path(ca) if ARGS.emulator else ca
        with RawServer(tls=context) as secure:
            secure.route("/page.html", self.ok())
            secure.route("/down", response(b"302 Found", [(
                b"Location", self.raw.url("/page.html").encode())]))
            self.raw.route("/page.html", self.ok())
            run = self.host(secure.url("/page.html"), env=env)
            self.assertEqual(4, run.status, "not trusted without --cacert")
            self.assertIn("download failed: TLS failure", run.err)
            run = self.host("--cacert", cacert, secure.url("/page.html"),
                            env=env)
            self.assertEqual(0, run.status, run.err)
            self.assertEqual(lines("one"), run.out)
            # Under Wine the TLS library beneath Windows' (GnuTLS) reads
            # SSLKEYLOGFILE from the Unix environment, which a Windows
            # program cannot change; Windows itself does not read it.
            if not ARGS.emulator:
                self.assertFalse(os.path.exists(keys),
                                 "no TLS secrets written for SSLKEYLOGFILE")
            run = self.host("--cacert", other_ca, secure.url("/page.html"))
            self.assertEqual(4, run.status, "another CA's file")
            self.assertIn("download failed: TLS failure", run.err)
            run = self.host("--cacert", cacert, secure.url("/down"),
                            logged=True)
            self.assert_one_safe_line(
                run, secure.url("/down"), "redirect from https to http "
                "refused: " + self.raw.url("/page.html"))
            self.assertEqual(4, run.status)
            self.assertEqual([], self.raw.requests)
            self.assertNotIn("execute", self.calls())

    def test_an_international_host_name_is_converted(self):
        # Through a proxy of the test's own, which sees the name as the
        # host sends it, without any name lookup.
        proxy = RawServer()
        self.addCleanup(proxy.close)
        # WinHTTP names the port.
        for target in ("http://xn--r8jz45g.jp/", "http://xn--r8jz45g.jp:80/"):
            proxy.route(target, self.ok())
        env = dict(self.environment(),
                   http_proxy="http://127.0.0.1:%d" % proxy.port)
        if ARGS.emulator:
            env["VANTOKI_WINE_LOCALE"] = "ja"  # the code page of 例
        else:
            env["LC_ALL"] = "C.UTF-8"
        run = self.host("--json", "http://例え.jp/", env=env)
        self.assertEqual(0, run.status, run.err)
        self.assertEqual(1, len(proxy.requests))
        self.assertEqual("xn--r8jz45g.jp", proxy.requests[0].header("Host"))
        self.assertEqual("http://例え.jp/", json.loads(run.out)["page"])

    def test_a_path_goes_out_percent_encoded_in_utf8(self):
        # "ñ" has no place in code page 932, whose best fit makes it "n":
        # the host asks for the path's UTF-8 bytes, percent-encoded, never
        # for the lookalike's page. A message names the URL as given.
        self.server.route("/ni%C3%B1o.html", Page(self.sample))
        self.server.route("/nino.html", Page(page_with("a lookalike")))
        self.server.route("/%C3%B1-missing.html", Status(404))
        env = self.environment()
        if ARGS.emulator:
            env["VANTOKI_WINE_LOCALE"] = "ja"
        run = self.host("--json", self.server.url("/niño.html"),
                        self.server.url("/ñ-missing.html"), env=env)
        self.assertEqual(4, run.status, run.err)
        self.assertEqual(1, len(self.server.requests_for("/ni%C3%B1o.html")))
        self.assertEqual(1, len(self.server.requests_for(
            "/%C3%B1-missing.html")))
        self.assertEqual([], self.server.requests_for("/nino.html"))
        first = json.loads(run.out.splitlines()[0])
        self.assertEqual(self.server.url("/niño.html"), first["page"])
        self.assertEqual("headlines", first["status"])
        self.assertIn(self.server.url("/ñ-missing.html") + ": download failed",
                      run.err)


UTC = r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$"


class Late:
    """A page answered `seconds` late, which counts the requests it serves
    at once (on every route that shares its `counter`). A request counts
    until its answer goes out: the client can ask anew only after that, so
    a server thread that is slow to run on after sending never counts a
    finished request beside the client's next one."""

    def __init__(self, seconds, body, counter):
        self.seconds = seconds
        self.body = body
        self.counter = counter

    def __call__(self, handler):
        with self.counter["lock"]:
            self.counter["now"] += 1
            self.counter["most"] = max(self.counter["most"],
                                       self.counter["now"])
            self.counter["times"].append(time.monotonic())
        try:
            time.sleep(self.seconds)
        finally:
            with self.counter["lock"]:
                self.counter["now"] -= 1
                self.counter["times"].append(time.monotonic())
        Page(self.body)(handler)


def counter():
    """What Late counts: the requests served at once, now and at most, and
    the time each began and ended."""
    return {"lock": threading.Lock(), "now": 0, "most": 0, "times": []}


class Encodings(HostCase):
    """The charset of a page's Content-Type decides before its <meta>; the
    Shift_JIS copy of a UTF-8 or EUC-JP page holds the size bound."""

    def setUp(self):
        super().setUp()
        self.raw = RawServer()
        self.addCleanup(self.raw.close)

    def serve(self, path, content_type, body):
        self.raw.route(path, response(b"200 OK", [
            (b"Content-Type", content_type)], body))
        return self.raw.url(path)

    @staticmethod
    def body(meta, *headlines):
        return "".join(['<meta charset="%s">' % meta, NEWS.decode("cp932")] + [
            START.decode("cp932") + text + END.decode("cp932")
            for text in headlines])

    def test_the_content_type_charset_decides_before_the_meta(self):
        urls = [
            self.serve("/utf8", b"text/html; charset=UTF-8",
                       self.body("Shift_JIS", "寿司 🍣 &amp; 𠮷").encode()),
            self.serve("/euc", b'text/html;charset="EUC-JP"',
                       self.body("UTF-8", "港まつり &#x1F363;").encode(
                           "euc-jp")),
            self.serve("/sjis", b"text/html; charset=Windows-31J",
                       self.body("UTF-8", "市立図書館").encode("cp932")),
            # A charset that the host does not read: the <meta> decides.
            self.serve("/latin", b"text/html; charset=ISO-8859-1",
                       self.body("utf-8", "号外").encode()),
        ]
        run = self.host("--json", *urls)
        self.assertEqual(0, run.status, run.err)
        self.assertEqual([["寿司 🍣 & 𠮷"], ["港まつり 🍣"], ["市立図書館"],
                          ["号外"]],
                         [json.loads(line)["headlines"]
                          for line in run.out.splitlines()])
        self.assertEqual(['vantoki-host: %s: the page declares the encoding '
                          '"ISO-8859-1", which the host does not read; it is '
                          'read as UTF-8, by its <meta> charset' % urls[3]],
                         run.err.splitlines())
        run = self.host("--atom", urls[0])
        self.assertEqual(0, run.status, run.err)
        self.assertIn('<title type="text">寿司 🍣 &amp; 𠮷</title>',
                      run.raw.decode("utf-8"))

    def test_the_copy_is_bounded_as_the_download_is(self):
        # Each byte 0xFF goes to the plug-in as "&#65533;": 20 KB of them
        # come to 160 KB.
        url = self.serve("/broken", b"text/html; charset=utf-8",
                         self.body("utf-8", "一").encode() +
                         b"\xff" * 20000)
        run = self.host("--max-bytes", "100000", url)
        self.assertEqual(5, run.status, run.err)
        self.assertEqual("", run.out)
        self.assertIn("cannot save the page for the plug-in: cannot make the "
                      "page's Shift_JIS copy (it is UTF-8, by its HTTP "
                      "Content-Type): its Shift_JIS copy for the plug-in "
                      "would be larger than 100000 bytes", run.err)
        run = self.host("--max-bytes", "200000", url)
        self.assertEqual((0, lines("一")), (run.status, run.out))
        self.assertIn("20000 byte sequences that are no UTF-8 characters "
                      "went to the plug-in as U+FFFD", run.err)


class Following(HostCase):
    """The host across runs (--state), as a feed (--atom), over a list of
    pages (--pages), and its downloads side by side."""

    def state_path(self):
        return os.path.join(self.work, "state.json")

    def state(self):
        with open(self.state_path(), "rb") as f:
            return f.read()

    def test_a_state_shows_each_headline_once_across_runs(self):
        news = self.server.route("/news", Page(page_with("one", "two"),
                                               etag='"v1"'))
        # A URL's password is no part of the state: the page is kept under
        # its name with "***", and asked for with the password.
        url = self.server.url("/news").replace("//", "//alice:s3cret@")
        run = self.host("--state", "state.json", url)
        self.assertEqual((0, lines("one", "two")), (run.status, run.out),
                         run.err)
        self.assertNotIn(b"s3cret", self.state())
        self.assertIn(b"alice:***@", self.state())
        # Unchanged: one conditional request, a 304, nothing printed.
        run = self.host("--state", "state.json", url)
        self.assertEqual((0, "", ""), (run.status, run.out, run.err))
        self.assertEqual('"v1"',
                         self.server.requests_for("/news")[1].get(
                             "If-None-Match"))
        # A new headline, and one that comes back from before: only the
        # new one.
        time.sleep(1.1)
        news.bodies = [page_with("three", "one")]
        news.etag = '"v2"'
        run = self.host("--state", "state.json", url)
        self.assertEqual((0, lines("three")), (run.status, run.out), run.err)
        # JSON: what the state knows of an unchanged page, and when it
        # first saw each headline.
        time.sleep(1.1)
        run = self.host("--json", "--state", "state.json", url)
        record = json.loads(run.out)
        self.assertEqual(304, record["http_status"])
        self.assertEqual(["three", "one"], record["headlines"])
        self.assertEqual([], record["new"])
        self.assertRegex(record["fetched"], UTC)
        first, second = record["first_seen"]
        self.assertRegex(first, UTC)
        self.assertLess(second, first, "one came in the first run")
        self.assertLess(first, record["fetched"])
        self.assertEqual(4, len(self.server.requests_for("/news")))

    def test_an_unchanged_round_keeps_the_answer_for_the_next_run(self):
        # Answered in the first round, unchanged (a 304) in the second: the
        # state saved after them still holds that answer, its title, and
        # when its headlines were first seen, for a run that finds the page
        # unchanged again.
        self.server.route("/news", Page(
            b"<title>News</title>" + page_with("one", "two"), etag='"v1"'))
        url = self.server.url("/news")
        run = self.host("--json", "--state", "state.json", "--every",
                        "0.000000001", "--count", "2", url)
        first, second = [json.loads(line) for line in run.out.splitlines()]
        self.assertEqual([200, 304],
                         [first["http_status"], second["http_status"]],
                         run.err)
        self.assertEqual([first["fetched"]] * 2, first["first_seen"])
        saved = read_state(self.state_path())
        run = self.host("--json", "--state", "state.json", url)
        record = json.loads(run.out)
        self.assertEqual(304, record["http_status"], run.err)
        self.assertEqual(["one", "two"], record["headlines"])
        self.assertEqual([], record["new"])
        self.assertEqual(first["first_seen"], record["first_seen"])
        answer = read_state(self.state_path())["pages"][0]["answer"]
        self.assertEqual(saved["pages"][0]["answer"], answer)
        self.assertEqual("News", answer["title"])
        self.assertEqual(2, len(answer["first_seen"]))

    def test_a_message_and_back_shows_as_without_a_state(self):
        self.server.route("/news", Page([
            page_with("one"), page_with("one", marker=False),
            page_with("one", "two")]))
        url = self.server.url("/news")
        outputs = [self.host("--state", "state.json", url).out
                   for _ in range(3)]
        self.assertEqual(lines("one"), outputs[0])
        self.assertTrue(outputs[1].startswith("解析に失敗したみたい"),
                        outputs[1])
        self.assertEqual(lines("one", "two"), outputs[2],
                         "back to headlines: all of them, as without it")

    def edit_state(self, name, change):
        """Rewrites the state file name with change(page) applied to the
        entry of the page at /poison."""
        path = os.path.join(self.work, name)
        document = read_state(path)
        for page in document["pages"]:
            if page["page"].endswith("/poison"):
                change(page)
        write_state(path, document)

    def test_nothing_a_page_a_server_or_an_edit_sends_locks_the_state(self):
        # A page whose link hosts are percent-encoded bytes, a redirect to
        # a 5,000-byte address, and a stored field of each kind made
        # invalid by hand: each case runs three times with one state, every
        # run ends with 0, and the other page's memory is kept.
        minato = ('<a href="http://%E3%81%BF%E3%81%AA%E3%81%A8.example/'
                  'news/1.html">港</a>')
        long_target = "/" + "a" * 5000
        cases = [
            ("a percent-encoded link host",
             Page(page_with(minato, '<a href="//%FF/">不正</a>'),
                  etag='"p1"'), None),
            # Wine's WinHTTP cuts a header line that long short.
            ("a 5,000-byte redirect", Redirect(long_target), None)
            if not ARGS.emulator else None,
            ("a link", None, lambda page: page["answer"]["links"].__setitem__(
                0, "http://\u307f.example/")),
            ("an address", None, lambda page: page["answer"].__setitem__(
                "address", "javascript:alert(1)")),
            ("a validator", None, lambda page: page.__setitem__(
                "etag", '"x"\r\nX-Injected: yes')),
            ("a date", None, lambda page: page["last_fetch"].__setitem__(
                "time", "yesterday")),
            ("a headline's bytes", None, lambda page: page["answer"]
             .__setitem__("sjis64", "!!!!")),
            ("a first sighting", None, lambda page: page["answer"][
                "first_seen"].__setitem__(0, "yesterday")),
            ("a sighting", None, lambda page: page["seen"].append(
                ["not a digest", -1])),
        ]
        self.server.route(long_target, Page(page_with(minato), etag='"l"'))
        self.server.route("/good", Page(page_with("良い"), etag='"g"'))
        cases = [case for case in cases if case]
        for number, (what, route, edit) in enumerate(cases):
            with self.subTest(what=what):
                state = "state-%d.json" % number
                self.server.route("/poison", route or Page(
                    page_with('<a href="/x/1.html">一</a>'), etag='"p"'))
                urls = [self.server.url("/poison"), self.server.url("/good")]
                runs = []
                for run_number in range(3):
                    if run_number == 1 and edit is not None:
                        self.edit_state(state, edit)
                    runs.append(self.host("--atom", "--state", state, *urls))
                self.assertEqual([0, 0, 0], [run.status for run in runs],
                                 [run.err for run in runs])
                good = [e.title for e in self.feed(runs[2].raw).entries]
                self.assertIn("良い", good)
                # What is stored is printable ASCII where it is an address.
                document = read_state(os.path.join(self.work, state))
                for page in document["pages"]:
                    answer = page.get("answer", {})
                    for link in answer.get("links", []) + [
                            answer.get("address", "")]:
                        self.assertRegex(link, r"^[!-~]*$")
                self.assertNotIn("\ufffd", runs[2].raw.decode("utf-8"))
                if edit is not None:
                    self.assertIn("/poison: dropped what could not be read",
                                  runs[1].err)
                    self.assertEqual(1, len(runs[1].err.splitlines()),
                                     runs[1].err)
                self.assertEqual("", runs[2].err, "the file was mended")

    def test_times_read_back_from_a_state_are_held_to_the_runs_own(self):
        # A state saved while the clock ran a year ahead, or edited by
        # hand: a rest read back ends at most six hours from now, one past
        # any time (2^63-1) is dropped with its note and the page asked
        # for, and a headline first seen in 2100 was first seen now at the
        # latest, in the output, the feed and the state saved.
        self.server.route("/news", Page(page_with("one"), etag='"v1"'))
        url = self.server.url("/news")
        most_rest = 6 * 3600

        def utc(text):
            return calendar.timegm(time.strptime(text, "%Y-%m-%dT%H:%M:%SZ"))

        cases = [
            ("a year ahead", "resting_until",
             lambda: int(time.time()) + 365 * 86400),
            ("past any time", "resting_until", lambda: 2 ** 63 - 1),
            ("in 2100", "first_seen", lambda: 4102444800),
        ]
        for number, (what, field, value) in enumerate(cases):
            with self.subTest(what=what):
                name = "state-%d.json" % number
                state = os.path.join(self.work, name)
                run = self.host("--state", name, url)
                self.assertEqual(0, run.status, run.err)
                document = read_state(state)
                page = document["pages"][0]
                if field == "first_seen":
                    page["answer"]["first_seen"][0] = value()
                else:
                    page[field] = value()
                write_state(state, document)
                began = time.time()
                run = self.host("--json", "--state", name, url)
                ended = time.time()
                record = json.loads(run.out)
                saved = read_state(state)["pages"][0]
                asked = len(self.server.requests_for("/news"))
                self.server.requests.clear()
                if what == "a year ahead":
                    self.assertEqual(("resting", 1),
                                     (record["status"], asked), run.err)
                    until = utc(record["resting_until"])
                    self.assertLessEqual(began + most_rest - 1, until)
                    self.assertLessEqual(until, ended + most_rest)
                    self.assertEqual(["vantoki-host: %s: resting until %s, "
                                      "as its server asked: not asked for "
                                      "before then" % (
                                          url, record["resting_until"])],
                                     run.err.splitlines())
                    self.assertEqual(until, saved["resting_until"])
                elif what == "past any time":
                    self.assertEqual((304, 2),
                                     (record.get("http_status"), asked),
                                     run.err)
                    self.assertEqual(["vantoki-host: %s: page %s: dropped "
                                      "what could not be read back (resting "
                                      "time)" % (name, url)],
                                     run.err.splitlines())
                    self.assertNotIn("resting_until", saved)
                else:
                    first = utc(record["first_seen"][0])
                    self.assertLessEqual(first, ended)
                    self.assertLessEqual(saved["answer"]["first_seen"][0],
                                         ended)
                    feed = self.feed(self.host("--atom", "--state", name,
                                               url).raw)
                    self.assertLessEqual(calendar.timegm(
                        feed.entries[0].updated_parsed), ended)

    def test_a_version_1_state_is_read_and_written_back_as_version_3(self):
        # testing/state_v1/: a state that the host of version 1 of the
        # format wrote for its two pages, with those pages.
        fixture = os.path.join(ARGS.source, "testing", "state_v1")
        for name in ("state.json", "page.html", "old.html"):
            shutil.copy(os.path.join(fixture, name), self.work)
        seen = "2026-12-15T11:19:03Z"
        for run_number in range(2):
            run = self.host("--json", "--state", "state.json", "old.html",
                            "page.html")
            self.assertEqual((0, ""), (run.status, run.err))
            records = [json.loads(line) for line in run.out.splitlines()]
            self.assertEqual([[], []], [r["new"] for r in records])
            self.assertEqual([[seen], [seen, seen]],
                             [r["first_seen"] for r in records])
            document = read_state(self.state_path())
            self.assertEqual(3, document["version"])
            # The current headlines' first sightings stand with the
            # answer; no older one was kept.
            self.assertEqual([[1797333543], [1797333543, 1797333543]],
                             [page["answer"]["first_seen"]
                              for page in document["pages"]])
            self.assertEqual([[], []], [page["seen"]
                                        for page in document["pages"]])
        parsed = self.feed(self.host("--atom", "--state", "state.json",
                                     "page.html").raw)
        self.assertEqual([("初雪", seen, ["http://news.example.jp/a/1.html"]),
                          ("続報", seen, [])],
                         [(e.title, e.updated, [link.href for link in
                                                e.get("links", [])
                                                if link.rel == "alternate"])
                          for e in parsed.entries])

    def test_a_damaged_state_is_refused_at_once_in_bounded_memory(self):
        # Each refused with 65 and left as it is, without waiting for a
        # writer or reading a device; within an address-space limit where
        # memory is measured (a sanitizer's shadow memory needs terabytes
        # of address space, valgrind its own).
        if ARGS.emulator:
            self.skipTest("FIFOs and devices are POSIX's")
        head = b'{"format": "vantoki-host state", "version": 2, "pages": ['
        limit = 1 << 30
        bounded = ARGS.memory_bound and not ARGS.wrapper

        def with_limit():
            resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

        def fifo(path):
            os.mkfifo(path)

        def zero(path):
            os.symlink("/dev/zero", path)

        def contents(piece, count):
            # Written piece by piece: a test process that grew would show
            # in the peak memory of the hosts it starts later.
            def make(path):
                with open(path, "wb") as f:
                    f.write(head)
                    for _ in range(count):
                        f.write(piece)
            return make

        cases = [
            ("30 MB of [", contents(b"[" * (1 << 20), 30),
             "nested too deeply"),
            ("deep objects", contents(b'{"a": ' * (1 << 10), 1 << 10),
             "nested too deeply"),
            ("a FIFO", fifo, "(not a plain file)"),
            ("/dev/zero", zero, "(not a plain file)"),
        ]
        with open(os.path.join(self.work, "page.html"), "wb") as f:
            f.write(page_with("one"))
        for number, (what, make, says) in enumerate(cases):
            with self.subTest(what=what):
                state = os.path.join(self.work, "state-%d.json" % number)
                make(state)
                before = os.lstat(state)
                process = subprocess.Popen(
                    self.command(["--state", state, "page.html"], False),
                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                    stderr=subprocess.PIPE, env=self.environment(),
                    cwd=self.work,
                    preexec_fn=with_limit if bounded else None)
                try:
                    out, err = process.communicate(timeout=60)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.communicate()
                    self.fail("the host waited on " + what)
                self.assertEqual(65, process.returncode, err[-300:])
                self.assertEqual(b"", out)
                self.assertIn(says.encode(), err)
                self.assertEqual(1, len(err.splitlines()), err[-300:])
                after = os.lstat(state)
                self.assertEqual((before.st_mode, before.st_size,
                                  before.st_mtime_ns),
                                 (after.st_mode, after.st_size,
                                  after.st_mtime_ns), "left as it is")
                if bounded:
                    peak = resource.getrusage(
                        resource.RUSAGE_CHILDREN).ru_maxrss
                    self.assertLess(peak, 64 << 10, "KiB at most")

    def test_two_runs_at_once_take_turns(self):
        slow = self.server.route("/slow", Slow(120, page_with("one")))
        url = self.server.url("/slow")
        first = subprocess.Popen(
            self.command(["--timeout", "200", "--state", "state.json", url],
                         False),
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE, env=self.environment(), cwd=self.work)
        self.addCleanup(first.kill)
        self.assertTrue(wait_for(lambda: self.server.requests_for("/slow"),
                                 60), "the first run holds the state")
        began = time.monotonic()
        busy = self.host("--state", "state.json", url)
        self.assertEqual(75, busy.status, busy.err)
        self.assertGreaterEqual(time.monotonic() - began, 29)
        self.assertEqual(["vantoki-host: the state file state.json is in use "
                          "by another run"], busy.err.splitlines())
        self.assertEqual("", busy.out)
        waiting = subprocess.Popen(
            self.command(["--state", "state.json", url], False),
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE, env=self.environment(), cwd=self.work)
        self.addCleanup(waiting.kill)
        time.sleep(2)
        self.assertEqual(1, len(self.server.requests_for("/slow")),
                         "the third run waits for the first")
        slow.released.set()
        out, err = first.communicate(timeout=60)
        self.assertEqual((0, lines("one")),
                         (first.returncode,
                          out.replace(b"\r", b"").decode()), err)
        out, err = waiting.communicate(timeout=60)
        self.assertEqual((0, b""), (waiting.returncode, out), err)
        self.assertEqual(2, len(self.server.requests_for("/slow")))

    def feed(self, data):
        """feedparser's reading of a feed, which must be well formed."""
        parsed = feedparser.parse(data)
        self.assertFalse(parsed.bozo, parsed.get("bozo_exception"))
        self.assertEqual("atom10", parsed.version)
        return parsed

    def test_an_atom_feed_of_the_pages(self):
        title = "<title>港 &amp; 市 &lt;速報&gt;</title>"
        self.server.route("/start", Redirect("/top/index.html"))
        self.server.route("/top/index.html", Page(
            (title + NEWS.decode("cp932")).encode("cp932") + page_with(
                '<a href="/a/1.html">東京で初雪</a>',
                "<a href='2.html?x=1&amp;y=2'>&lt;b&gt; &amp; 続報</a>",
                '<a href="javascript:alert(1)">危ない</a>')))
        with open(os.path.join(self.work, "local.html"), "wb") as f:
            f.write(page_with("手元の見出し"))
        start = self.server.url("/start").replace("//", "//bob:pw@")
        run = self.host("--atom", start, "local.html")
        self.assertEqual(0, run.status, run.err)
        self.assertNotIn(b"pw@", run.raw)
        parsed = self.feed(run.raw)
        # Links resolved against the page's address after the redirect; a
        # header without a web link links the page itself (its password
        # shown as "***"), and a page file's headline has no link.
        top = self.server.url("/top/")
        self.assertEqual([("東京で初雪", [self.server.url("/a/1.html")]),
                          ("<b> & 続報", [top + "2.html?x=1&y=2"]),
                          ("危ない", [top.replace("//", "//bob:***@") +
                                     "index.html"]),
                          ("手元の見出し", [])],
                         [(e.title, [link.href for link in e.get("links", [])
                                     if link.rel == "alternate"])
                          for e in parsed.entries])
        self.assertEqual("港 & 市 <速報>", parsed.entries[0].source.title)
        self.assertEqual("local.html", parsed.entries[3].source.title)
        # Without a state every entry takes the fetch's time; with one, the
        # time it was first seen, across runs; the ids stay.
        for entry in parsed.entries:
            self.assertRegex(entry.updated, UTC)
        ids = [e.id for e in parsed.entries]
        first = self.feed(self.host("--atom", "--state", "state.json",
                                    start, "local.html").raw)
        time.sleep(1.1)
        again = self.feed(self.host("--atom", "--state", "state.json",
                                    start, "local.html").raw)
        self.assertEqual(ids, [e.id for e in again.entries])
        self.assertEqual([e.updated for e in first.entries],
                         [e.updated for e in again.entries])

    def test_landmarks_link_against_the_pages_address(self):
        """A page marked by its own markup: each headline's link is the
        first link in its stretch, resolved against the page's address
        after the redirect; the copy made for the plug-in goes with the
        run (tearDown)."""
        self.server.route("/news", Redirect("/jp/list.html"))
        self.server.route("/jp/list.html", Page((
            "<title>一覧</title><ul class=\"topics\">\r\n"
            "<li><span>速報</span> <a href=\"/a/1.html\">東京で初雪</a></li>"
            "<li><a href='2.html?x=1&amp;y=2'>続報</a> <a href='x.html'>x</a>"
            "</li><li>リンクなし</li></ul>").encode("cp932")))
        run = self.host("--atom", "--state", "state.json", "--news-start",
                        '<ul class="topics">', "--headline-start", "<li>",
                        "--headline-end", "</li>", self.server.url("/news"))
        self.assertEqual(0, run.status, run.err)
        parsed = self.feed(run.raw)
        top = self.server.url("/jp/")
        self.assertEqual([("速報 東京で初雪", [self.server.url("/a/1.html")]),
                          ("続報 x", [top + "2.html?x=1&y=2"]),
                          ("リンクなし", [top + "list.html"])],
                         [(e.title.strip(),
                           [link.href for link in e.get("links", [])
                            if link.rel == "alternate"])
                          for e in parsed.entries])
        self.assertEqual("一覧", parsed.feed.title)

    def test_landmarks_in_japanese_on_utf8_and_euc_jp_pages(self):
        """Landmarks written in UTF-8 are found in a page of any encoding:
        a UTF-8 page declared by its Content-Type, an EUC-JP one by its
        <meta>. Each headline keeps its characters (those that code page
        932 lacks included) and its first link, resolved."""
        def list_page(meta, *items):
            return ("<html><head>%s<title>町のお知らせ</title></head><body>"
                    "<p>お知らせ</p><ul class=\"一覧\">\n%s</ul>\n"
                    "<p>お知らせ終わり</p>" % (meta, "".join(
                        "<li>【%s】</li>\n" % item for item in items)))
        self.server.route("/utf8.html", Page(list_page(
            "", '<a href="/n/1.html">図書館の🍣講座</a>',
            '<a href="n/2.html">𠮷野家&amp;開店</a>').encode(),
            content_type="text/html; charset=utf-8"))
        self.server.route("/euc.html", Page(list_page(
            '<meta http-equiv="Content-Type" content="text/html; '
            'charset=EUC-JP">', '<a href="/n/3.html">港まつり</a>').encode(
                "euc-jp"), content_type="text/html"))
        marks = ["--news-start", '<ul class="一覧">', "--headline-start",
                 "<li>【", "--headline-end", "】</li>"]
        base = self.server.url("/")
        for page, expected in [
                ("/utf8.html", [("図書館の🍣講座", base + "n/1.html"),
                                ("𠮷野家&開店", base + "n/2.html")]),
                ("/euc.html", [("港まつり", base + "n/3.html")])]:
            run = self.host(*marks, "--atom", self.server.url(page))
            self.assertEqual(0, run.status, run.err)
            parsed = self.feed(run.raw)
            self.assertEqual(expected, [(e.title, e.link)
                                        for e in parsed.entries])
            self.assertEqual("町のお知らせ", parsed.feed.title)
            run = self.host(*marks, self.server.url(page))
            self.assertEqual((0, lines(*[t for t, _ in expected])),
                             (run.status, run.out), run.err)
        # A landmark that the page lacks: the plug-in's parse-failure
        # message, status 2, and a note that quotes the landmark.
        run = self.host("--news-start", '<ul class="一覧表">',
                        *marks[2:], self.server.url("/euc.html"))
        self.assertEqual(2, run.status, run.err)
        self.assertIn('"<ul class=\"一覧表\">"', run.err)

    def test_an_atom_feed_replaces_its_output_file_each_round(self):
        self.server.route("/news", Page([page_with("one"),
                                         page_with("one", "two")]))
        feed = os.path.join(self.work, "feed.xml")
        run = self.host("--atom", "--output", "feed.xml", "--every", "0.5",
                        "--count", "2", self.server.url("/news"))
        self.assertEqual((0, b""), (run.status, run.raw), run.err)
        with open(feed, "rb") as f:
            parsed = self.feed(f.read())
        self.assertEqual(["one", "two"], [e.title for e in parsed.entries])
        self.assertEqual(0o644, os.stat(feed).st_mode & 0o777)
        self.assertEqual(["feed.xml"], [name for name in os.listdir(self.work)
                                        if name.startswith("feed")])

    def test_pages_from_a_list_download_side_by_side(self):
        # Eight pages of one server, each 2 seconds late: four at a time
        # from one server, so two turns; the output in the list's order.
        late = counter()
        urls = []
        for i in range(8):
            self.server.route("/p%d" % i, Late(2, page_with("page %d" % i),
                                               late))
            urls.append(self.server.url("/p%d" % i))
        with open(os.path.join(self.work, "pages.txt"), "w") as f:
            f.write("# eight late pages\r\n" + "\r\n".join(urls) + "\r\n")
        began = time.monotonic()
        run = self.host("--pages", "pages.txt")
        spent = time.monotonic() - began
        # The round: from its first request to its last page. (Under Wine
        # or a checker the run also takes their start.)
        round_time = max(late["times"]) - min(late["times"])
        print("eight pages 2 s late: the round %.2f s, the run %.2f s" % (
            round_time, spent), file=sys.stderr)
        self.assertEqual(0, run.status, run.err)
        self.assertEqual("\n".join("==> %s <==\n%s" % (url, lines("page %d" % i))
                                   for i, url in enumerate(urls)), run.out)
        # Two turns take 4 s; two pages at a time would need 8 s, one at a
        # time 16 s. The run as a whole also takes the host's start, which
        # a busy machine and a sanitizer slow down.
        self.assertLess(round_time, 7)
        if not ARGS.emulator and not ARGS.wrapper:
            self.assertLess(spent, 10)
        self.assertEqual(4, late["most"], "at most 4 from one server")
        # Twelve pages of three servers: at most 8 at once in all.
        late = counter()
        servers = [self.server, PageServer(), PageServer()]
        for server in servers[1:]:
            self.addCleanup(server.close)
        urls = []
        for server in servers:
            for i in range(4):
                server.route("/q%d" % i, Late(1, page_with("q"), late))
                urls.append(server.url("/q%d" % i))
        run = self.host(*urls)
        self.assertEqual(0, run.status, run.err)
        self.assertEqual(8, late["most"], "at most 8 at once")

    def newsboat(self, command):
        """Debian's newsboat, headless, with a home of its own that follows
        the feed that command (a shell's words) prints: answers a function
        that reloads it and answers its cache's (title, link) pairs."""
        home = os.path.join(self.work, "home")
        os.mkdir(home)
        with open(os.path.join(home, "urls"), "w") as f:
            f.write('"exec:%s"\n' % command.replace('"', '\\"'))
        open(os.path.join(home, "config"), "w").close()
        env = dict(self.environment(), HOME=home,
                   XDG_CONFIG_HOME=os.path.join(home, "config.d"),
                   XDG_DATA_HOME=os.path.join(home, "data"),
                   XDG_CACHE_HOME=os.path.join(home, "cache"))
        cache = os.path.join(home, "cache.db")

        def reload():
            subprocess.run(["newsboat", "-u", os.path.join(home, "urls"),
                            "-c", cache, "-C", os.path.join(home, "config"),
                            "-x", "reload"], cwd=self.work, env=env,
                           stdin=subprocess.DEVNULL, capture_output=True,
                           check=True, timeout=180)
            with sqlite3.connect(cache) as db:
                return db.execute("SELECT title, url FROM rss_item "
                                  "ORDER BY id").fetchall()
        return reload

    def test_newsboat_follows_the_feed(self):
        # Debian's newsboat, headless, reads the host's feed from an exec:
        # source: after the page gains a headline, its cache holds exactly
        # one more article, with its title and link.
        news = self.server.route("/news", Page(page_with(
            '<a href="/a/1.html">東京で初雪</a>'), etag='"v1"'))
        command = " ".join(shlex.quote(word) for word in self.command(
            ["--atom", "--state", "state.json", self.server.url("/news")],
            False))
        reload = self.newsboat(command)
        self.assertEqual([("東京で初雪", self.server.url("/a/1.html"))],
                         reload())
        news.bodies = [page_with('<a href="/a/2.html">大阪で&amp;続報</a>',
                                 '<a href="/a/1.html">東京で初雪</a>')]
        news.etag = '"v2"'
        self.assertEqual([("東京で初雪", self.server.url("/a/1.html")),
                          ("大阪で&続報", self.server.url("/a/2.html"))],
                         reload())
        self.assertEqual(2, len(self.server.requests_for("/news")))

    def test_newsboat_reads_a_utf8_page_followed_by_its_landmarks(self):
        # A UTF-8 list page without the plug-in's comments, followed with
        # landmarks, a state and a feed, read by newsboat: each article
        # with its title as the page writes it and its link.
        def body(*items):
            return ('<meta charset="utf-8"><title>町の話題</title>'
                    '<ol id="topics">%s</ol>' % "".join(
                        '<li class="topic">%s</li>' % i for i in items)
                    ).encode()
        first = '<a href="/t/1.html">商店街に🍣の屋台</a>'
        news = self.server.route("/topics", Page(
            body(first), etag='"v1"', content_type="text/html"))
        command = " ".join(shlex.quote(word) for word in self.command(
            ["--atom", "--state", os.path.join(self.work, "state.json"),
             "--news-start", '<ol id="topics">', "--headline-start",
             '<li class="topic">', "--headline-end", "</li>",
             self.server.url("/topics")], False))
        reload = self.newsboat(command)
        self.assertEqual([("商店街に🍣の屋台", self.server.url("/t/1.html"))],
                         reload())
        news.bodies = [body('<a href="/t/2.html">𠮷田さん&amp;祭り</a>',
                            first)]
        news.etag = '"v2"'
        self.assertEqual([("商店街に🍣の屋台", self.server.url("/t/1.html")),
                          ("𠮷田さん&祭り", self.server.url("/t/2.html"))],
                         reload())


def no_core_files():
    """In the child before the host starts: SIGQUIT's default action would
    also write a core file."""
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


class Interrupts(HostCase):
    def start_stalled_download(self, path, preexec_fn=None):
        """Starts the host on a page that stalls after its first 100 kB;
        answers the process once the page is being written to its file."""
        if os.path.exists(self.log):
            os.remove(self.log)
        stall = self.server.route(path, Stream(1 << 20, stall_after=100000))
        self.addCleanup(stall.released.set)
        process = subprocess.Popen(
            self.command([self.server.url(path)], True),
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE, env=self.environment(), cwd=self.work,
            preexec_fn=preexec_fn)
        self.assertTrue(stall.stalled.wait(60), "the download began")
        time.sleep(0.3)
        if not ARGS.emulator:
            self.assertEqual(1, len(os.listdir(self.tmpdir)),
                             "the page is being written to its file")
        return process

    def assert_ended_in_order(self, process, sent):
        out, err = process.communicate(timeout=60)
        self.assertEqual(-sent if not ARGS.emulator else 130,
                         process.returncode, err)
        self.assertEqual("unload", self.calls()[-1])
        self.assertNotIn("execute", self.calls())
        self.assertEqual([], os.listdir(self.tmpdir))

    def page_files(self):
        """The page files in the host's temp folder."""
        if ARGS.emulator:
            return self.wine_temporaries()
        return [os.path.join(self.tmpdir, name)
                for name in os.listdir(self.tmpdir)]

    def test_the_page_file_that_a_killed_run_left_goes_with_the_next(self):
        # A run killed while it downloads leaves its page file. While the run
        # lives, another run leaves the file be (the live run holds it);
        # once the run is gone, the next run that makes a page file removes
        # it. The file is told from those of the cases beside (under Wine,
        # whose temp folder they share) by its first bytes.
        head = b"<html><!-- the run to be killed, %d %f -->" % (
            os.getpid(), time.time())
        stall = self.server.route("/stall", Stream(1 << 20, head=head,
                                                   stall_after=100000))
        self.addCleanup(stall.released.set)
        self.server.route("/page.html", Page(self.sample))
        process = subprocess.Popen(
            self.command([self.server.url("/stall")], False),
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, env=self.environment(), cwd=self.work)
        self.addCleanup(process.wait)
        self.addCleanup(process.kill)
        self.assertTrue(stall.stalled.wait(60), "the download began")

        def its_file():
            for path in self.page_files():
                try:
                    with open(path, "rb") as f:
                        if f.read(len(head)) == head:
                            return path
                except OSError:
                    pass  # another case's file, gone meanwhile
            return None
        self.assertTrue(wait_for(lambda: its_file() is not None, 60),
                        "the page is being written to its file")
        left = its_file()
        run = self.host(self.server.url("/page.html"))
        self.assertEqual((0, self.expected), (run.status, run.out), run.err)
        self.assertTrue(os.path.exists(left), "a live run's file stays")
        process.kill()
        process.wait(60)
        if not ARGS.emulator:
            # Under Wine, a host of another case may be the next run.
            self.assertTrue(os.path.exists(left), "the killed run left it")
        run = self.host(self.server.url("/page.html"))
        self.assertEqual((0, self.expected), (run.status, run.out), run.err)
        self.assertFalse(os.path.exists(left), "the next run removed it")

    def test_an_interrupt_during_a_download_cleans_up(self):
        # Wine turns SIGINT into the console's Ctrl-C event; the other
        # signals, which Windows does not have, end a Windows program
        # outright there. Natively every signal that ends a program on
        # request ends the host in order: Ctrl-C, kill, a closed terminal
        # (SIGHUP, the usual end of a poller), SIGQUIT, SIGUSR1.
        sent_signals = ((signal.SIGINT,) if ARGS.emulator else
                        (signal.SIGINT, signal.SIGTERM, signal.SIGHUP,
                         signal.SIGQUIT, signal.SIGUSR1))
        for sent in sent_signals:
            process = self.start_stalled_download("/stall-%d" % sent,
                                                  no_core_files)
            process.send_signal(sent)
            self.assert_ended_in_order(process, sent)

    def test_an_interrupt_during_downloads_side_by_side_cleans_up(self):
        # Three pages stall at once, each in a file of its own: an
        # interrupt stops every download and removes every file.
        if os.path.exists(self.log):
            os.remove(self.log)
        stalls = []
        for i in range(3):
            stall = self.server.route("/stall%d" % i,
                                      Stream(1 << 20, stall_after=100000))
            self.addCleanup(stall.released.set)
            stalls.append(stall)
        process = subprocess.Popen(
            self.command([self.server.url("/stall%d" % i) for i in range(3)],
                         True),
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE, env=self.environment(), cwd=self.work)
        for stall in stalls:
            self.assertTrue(stall.stalled.wait(60), "the downloads began")
        time.sleep(0.3)
        if not ARGS.emulator:
            self.assertEqual(3, len(os.listdir(self.tmpdir)),
                             "each page is being written to its file")
        process.send_signal(signal.SIGINT)
        self.assert_ended_in_order(process, signal.SIGINT)

    def test_a_signal_ignored_at_the_start_stays_ignored(self):
        # A background job of a shell starts with SIGINT ignored: Ctrl-C in
        # the terminal is not for it.
        if ARGS.emulator:
            self.skipTest("POSIX signal dispositions")

        def ignore_sigint():
            signal.signal(signal.SIGINT, signal.SIG_IGN)
        process = self.start_stalled_download("/background", ignore_sigint)
        process.send_signal(signal.SIGINT)
        time.sleep(0.5)
        self.assertIsNone(process.poll(), "SIGINT ended a background job")
        process.send_signal(signal.SIGTERM)
        self.assert_ended_in_order(process, signal.SIGTERM)

    def test_an_interrupt_ends_a_wait_for_a_fifo(self):
        # A FIFO that no one writes to makes an open wait for a writer: an
        # interrupt ends the host all the same, and the run's lock goes.
        if ARGS.emulator:
            self.skipTest("POSIX FIFOs")
        fifo = os.path.join(self.work, "fifo")
        os.mkfifo(fifo)
        page = os.path.join(self.work, "page.html")
        with open(page, "wb") as f:
            f.write(page_with("one"))
        cases = [
            # (arguments, the statuses it may end with besides the signal's)
            ([fifo], ()),
            ([page, fifo], ()),
            ([self.server.url("/x"), fifo], ()),
            # A state that cannot be a file may also be refused at once.
            (["--state", fifo, page], (65,)),
        ]
        self.server.route("/x", Page(page_with("one")))
        for args, statuses in cases:
            for sent in (signal.SIGINT, signal.SIGTERM):
                with self.subTest(args=args, signal=sent):
                    process = subprocess.Popen(
                        self.command(args, False), stdin=subprocess.DEVNULL,
                        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                        env=self.environment(), cwd=self.work)
                    time.sleep(0.5)
                    process.send_signal(sent)
                    try:
                        out, err = process.communicate(timeout=20)
                    except subprocess.TimeoutExpired:
                        process.kill()
                        process.communicate()
                        self.fail("the interrupt did not end the host")
                    self.assertIn(process.returncode, (-sent,) + statuses,
                                  err)
        # The lock of the state in the FIFO's place went with its run.
        run = self.host("--state", os.path.join(self.work, "state.json"),
                        page)
        self.assertEqual(0, run.status, run.err)

    def test_a_fifo_as_cacert_is_refused_without_a_wait(self):
        if ARGS.emulator:
            self.skipTest("POSIX FIFOs")
        fifo = os.path.join(self.work, "ca.pem")
        os.mkfifo(fifo)
        raw = RawServer()
        self.addCleanup(raw.close)
        url = raw.url("/x").replace("http:", "https:")
        try:
            run = self.host("--cacert", fifo, url, timeout=20)
        except subprocess.TimeoutExpired:
            self.fail("the host waited for a writer to the FIFO")
        self.assertEqual(4, run.status, run.err)
        self.assertIn("download failed: TLS failure: the file of extra "
                      "certificates is not a regular file", run.err)

    def test_an_interrupt_between_rounds_unloads(self):
        self.server.route("/page.html", Page(page_with("one")))
        process = subprocess.Popen(
            self.command(["--every", "600", self.server.url("/page.html")],
                         True),
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE, env=self.environment(), cwd=self.work)
        self.assertTrue(wait_for(lambda: "execute" in self.calls(), 60))
        time.sleep(0.3)
        process.send_signal(signal.SIGINT)
        out, err = process.communicate(timeout=60)
        self.assertEqual(-signal.SIGINT if not ARGS.emulator else 130,
                         process.returncode, err)
        self.assertEqual(["load", "getversion", "execute", "unload"],
                         self.calls())
        self.assertEqual(lines("one"),
                         unstamped(out.replace(b"\r", b"").decode()))


def main():
    global ARGS, RUNNER
    ARGS, RUNNER, rest = test_main((
        ("--plugin", {"required": True}),
        ("--logging-plugin", {"required": True}),
        ("--memory-bound", {"type": int, "default": 0})))
    run_cases(rest)


if __name__ == "__main__":
    main()
