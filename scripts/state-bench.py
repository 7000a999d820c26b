#!/usr/bin/python3
"""What a run with a state file costs, next to the same pages without one:

    state-bench.py --host HOST --plugin PLUGIN [--pages N] [--headlines H]
                   [--ports P] [--repeat R]

Serves N pages (default 300) of H headlines each (default 500) from P
servers on 127.0.0.1 (default 32, each on a port of its own), every page
with an ETag, answering 304 to a request that sends it. A first run with
--state remembers every headline; then, R times each, in turns (default
3, the median shown), it measures:
  - "full": the N pages fetched in full without a state (N answers of 200);
  - "state": the same pages with the state, every one a 304;
and prints their wall and CPU times, peak memory (the run's largest
resident set), the bytes each run wrote to files (the kernel's count of
the run's writes to storage, read from a shell that waited for it), and
the state file's and its journal's sizes. A measurement, not a test: the
figures move with the machine's load.
"""
import argparse
import http.server
import os
import shutil
import socketserver
import statistics
import subprocess
import sys
import tempfile
import threading
import time

NEWS = "<!-- ニュースここから -->".encode("cp932")
START = "<!-- 記事ヘッダここから -->".encode("cp932")
END = "<!-- 記事ヘッダここまで -->".encode("cp932")


def page(number, headlines):
    """Page number's bytes: its own headlines, in Shift_JIS."""
    body = [b"<html><head><title>page %d</title></head><body>\r\n" % number,
            NEWS]
    for i in range(headlines):
        text = "第%d面 記事%d 見出しの本文" % (number, i)
        body.append(b'<div>' + START + b'<a href="/a/%d/%d.html">' % (
            number, i) + text.encode("cp932") + b"</a>" + END +
            b"</div>\r\n")
    body.append(b"</body></html>\r\n")
    return b"".join(body)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    pages = {}

    def do_GET(self):
        body = self.pages.get(self.path)
        if body is None:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        etag = '"%d"' % len(body)
        if self.headers.get("If-None-Match") == etag:
            self.send_response(304)
            self.send_header("ETag", etag)
            self.end_headers()
            return
        self.send_response(200)
        self.send_header("ETag", etag)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


# Runs the command given, then prints the storage writes of the shell,
# which count those of the children it waited for, the command's own.
COUNTING_SHELL = ('"$@" >/dev/null; status=$?; '
                  'grep "^write_bytes" /proc/$$/io >&2; exit $status')


def run(command, cwd):
    """Runs command; answers (wall seconds, CPU seconds, peak resident KiB,
    bytes written to storage)."""
    start = time.monotonic()
    # Peak memory from /usr/bin/time, a small process that starts the run:
    # a child forked from this one would count this one's memory as its own.
    process = subprocess.Popen(["/usr/bin/time", "-f", "maxrss %M", "sh", "-c",
                                COUNTING_SHELL, "sh"] + command,
                               cwd=cwd, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    spent = time.monotonic() - start
    err = process.stderr.read()
    process.stderr.close()
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit("the host ended with %d: %s" % (code, err[-500:]))
    written = int(err.split(b"write_bytes:")[-1].split()[0])
    peak = int(err.split(b"maxrss ")[-1].split()[0])
    return spent, usage.ru_utime + usage.ru_stime, peak, written


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--plugin", required=True)
    parser.add_argument("--pages", type=int, default=300)
    parser.add_argument("--headlines", type=int, default=500)
    parser.add_argument("--ports", type=int, default=32)
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="vantoki-state-bench.")
    servers = [Server(("127.0.0.1", 0), Handler) for _ in range(args.ports)]
    try:
        for server in servers:
            threading.Thread(target=server.serve_forever, daemon=True).start()
        urls = []
        for number in range(args.pages):
            path = "/p%d.html" % number
            Handler.pages[path] = page(number, args.headlines)
            port = servers[number % len(servers)].server_address[1]
            urls.append("http://127.0.0.1:%d%s" % (port, path))
        with open(os.path.join(work, "vantoki.dat"), "wb") as f:
            f.write(b"headlines=%d\r\n" % args.headlines)
        base = [os.path.abspath(args.host), "--plugin",
                os.path.abspath(args.plugin), "--dir", work]
        with open(os.path.join(work, "pages.txt"), "w") as f:
            f.write("".join(url + "\n" for url in urls))
        pages = ["--pages", "pages.txt"]
        state = ["--state", "state.json"]
        run(base + state + pages, work)  # remembers every headline
        full, kept = [], []
        for _ in range(args.repeat):
            full.append(run(base + pages, work))
            kept.append(run(base + state + pages, work))
        size = os.path.getsize(os.path.join(work, "state.json"))
        journal = os.path.join(work, "state.json.journal")
        journal = os.path.getsize(journal) if os.path.exists(journal) else 0
    finally:
        for server in servers:
            server.shutdown()
        shutil.rmtree(work, ignore_errors=True)
    print("%d pages x %d headlines on %d ports, median of %d in turns" % (
        args.pages, args.headlines, args.ports, args.repeat))
    for name, runs in (("full, without a state", full),
                       ("every page a 304, with the state", kept)):
        print("  %s: wall %.2f s, CPU %.2f s, peak %.1f MB, wrote %.2f MB"
              % (name, statistics.median(r[0] for r in runs),
                 statistics.median(r[1] for r in runs),
                 max(r[2] for r in runs) / 1024,
                 statistics.median(r[3] for r in runs) / 1e6))
    print("  state / full: wall %.2fx, CPU %.2fx, peak %.2fx" % (
        statistics.median(k[0] / f[0] for f, k in zip(full, kept)),
        statistics.median(k[1] / f[1] for f, k in zip(full, kept)),
        max(r[2] for r in kept) / max(r[2] for r in full)))
    print("  state file %.1f MB, its journal %.2f MB" % (
        size / 1e6, journal / 1e6))


if __name__ == "__main__":
    main()
