#!/usr/bin/python3
"""vantoki-host with pages over HTTP and HTTPS, end to end, against a server
of the test's own on 127.0.0.1 (testing/page_server.py): pages, redirects,
failures, limits, polling with conditional requests, JSON output and
interrupts. Every case checks that the host left no temporary page file.

    http_test.py --host HOST --plugin PLUGIN --logging-plugin LOGGING
                 --source DIR --version VERSION [--emulator RUNNER]
                 [--memory-bound MEGABYTES] [unittest arguments]

With --emulator (scripts/wine-run.sh) the host is a Windows build run under
Wine; its temporary files are then in the Wine prefix's temp folder.
"""
import argparse
import getpass
import glob
import json
import os
import shutil
import signal
import ssl
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "testing"))
from host_runner import HostRunner  # noqa: E402
from page_server import (Page, PageServer, Redirect, Slow, Status,  # noqa: E402
                         Stream, refused_port, wait_for)

ARGS = None
RUNNER = None
NEWS = "<!-- ニュースここから -->".encode("cp932")
START = "<!-- 記事ヘッダここから -->".encode("cp932")
END = "<!-- 記事ヘッダここまで -->".encode("cp932")


def page_with(*headlines, marker=True):
    """A Shift_JIS page with the news start and one header per headline."""
    body = b"<html><body>\r\n" + (NEWS if marker else b"")
    for text in headlines:
        body += b"<div>" + START + text.encode("cp932") + END + b"</div>\r\n"
    return body + b"</body></html>\r\n"


def lines(*headlines):
    return "".join("■%s \n" % text for text in headlines)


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
        examples = os.path.join(ARGS.source, "examples")
        with open(os.path.join(examples, "sample-news.html"), "rb") as f:
            self.sample = f.read()
        with open(os.path.join(examples, "sample-news.expected.txt"),
                  encoding="utf-8") as f:
            self.expected = f.read()

    def tearDown(self):
        self.assertEqual([], os.listdir(self.tmpdir),
                         "the host left files in its temp folder")
        self.assertEqual(self.left_before, self.wine_temporaries(),
                         "the host left files in Wine's temp folder")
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

    def command(self, args, logged):
        if logged:
            args = ["--plugin", ARGS.logging_plugin] + list(args)
        return RUNNER.command(args)

    def environment(self):
        env = dict(os.environ)
        if ARGS.emulator:
            # Wine keeps its prefix, and gives the host the prefix's temp
            # folder whatever TMPDIR says.
            env["WINEPREFIX"] = wine_prefix()
        else:
            env["TMPDIR"] = self.tmpdir
        env["VANTOKI_LOGGED_PLUGIN"] = ARGS.plugin
        env["VANTOKI_CALL_LOG"] = self.log
        return env

    def host(self, *args, stdin=b"", logged=False, timeout=120):
        """Runs the host to its end."""
        if logged:
            args = ("--plugin", ARGS.logging_plugin) + args
        return RUNNER.run(list(args), cwd=self.work, env=self.environment(),
                          stdin=stdin, timeout=timeout)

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
            "==> %s <==\n■file one \n\n==> %s <==\n■web one \n" % (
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
            self.assertEqual(self.expected, run.out, "the headlines, once")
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
        first, missed, gone = objects[0:3]
        self.assertEqual({"page": self.server.url("/news"), "round": 1,
                          "status": "headlines", "headlines": ["one ", "two "],
                          "new": ["one ", "two "], "http_status": 200}, first)
        self.assertEqual("not-found", missed["status"])
        self.assertEqual(["ダウンロードしたはずのファイルが見つからないにゅ．．．"],
                         missed["headlines"])
        self.assertNotIn("http_status", missed)
        self.assertEqual("download-failed", gone["status"])
        self.assertEqual(404, gone["http_status"])
        self.assertEqual("HTTP status 404", gone["error"])
        second = objects[3]
        self.assertEqual(2, second["round"])
        self.assertEqual(["two ", "three "], second["headlines"])
        self.assertEqual(["three "], second["new"])
        self.assertEqual([], objects[4]["new"], "the missing page again")


class Interrupts(HostCase):
    def test_an_interrupt_during_a_download_cleans_up(self):
        # Wine turns SIGINT into the console's Ctrl-C event; SIGTERM, which
        # Windows does not have, ends a Windows program outright there.
        sent_signals = ((signal.SIGINT,) if ARGS.emulator else
                        (signal.SIGINT, signal.SIGTERM))
        for sent in sent_signals:
            if os.path.exists(self.log):
                os.remove(self.log)
            path = "/stall-%d" % sent
            stall = self.server.route(path, Stream(1 << 20,
                                                   stall_after=100000))
            process = subprocess.Popen(
                self.command([self.server.url(path)], True),
                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                stderr=subprocess.PIPE, env=self.environment(),
                cwd=self.work)
            self.assertTrue(stall.stalled.wait(60), "the download began")
            time.sleep(0.3)
            if not ARGS.emulator:
                self.assertEqual(1, len(os.listdir(self.tmpdir)),
                                 "the page is being written to its file")
            process.send_signal(sent)
            out, err = process.communicate(timeout=60)
            stall.released.set()
            self.assertEqual(-sent if not ARGS.emulator else 130,
                             process.returncode, err)
            self.assertEqual("unload", self.calls()[-1])
            self.assertNotIn("execute", self.calls())
            self.assertEqual([], os.listdir(self.tmpdir))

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
        self.assertEqual(lines("one"), out.replace(b"\r", b"").decode())


def main():
    global ARGS, RUNNER
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--plugin", required=True)
    parser.add_argument("--logging-plugin", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--emulator", default="")
    parser.add_argument("--memory-bound", type=int, default=0)
    ARGS, rest = parser.parse_known_args()
    if ARGS.emulator:
        ARGS.emulator = os.path.abspath(ARGS.emulator)
    RUNNER = HostRunner(ARGS.host, ARGS.emulator)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
