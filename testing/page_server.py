"""Test helper: an HTTP server on 127.0.0.1 that a test starts itself, on a
port of the system's choosing (port 0, read back), with the pages, redirects
and failures that a test asks for. It records every request it gets.

    with PageServer() as server:
        server.route("/page.html", Page(body, etag='"v1"'))
        url = server.url("/page.html")

Give it an ssl.SSLContext to serve https.
"""
import gzip
import http.server
import socket
import threading
import time


class Page:
    """A page: 200 with the body, or 304 when the request's If-None-Match
    or If-Modified-Since says the client has it already. body may be a
    list: the body of the first request, the second, ..., the last one
    repeated. content_type is the Content-Type sent with a body."""

    def __init__(self, body, etag=None, last_modified=None,
                 content_type="text/html; charset=Shift_JIS"):
        self.bodies = body if isinstance(body, list) else [body]
        self.etag = etag
        self.last_modified = last_modified
        self.content_type = content_type
        self.served = 0

    def __call__(self, handler):
        body = self.bodies[min(self.served, len(self.bodies) - 1)]
        self.served += 1
        tag = handler.headers.get("If-None-Match")
        since = handler.headers.get("If-Modified-Since")
        if (self.etag and tag == self.etag) or (
                not self.etag and self.last_modified and
                since == self.last_modified):
            handler.send_response(304)
            handler.end_headers()
            return
        handler.send_response(200)
        handler.send_header("Content-Type", self.content_type)
        handler.send_header("Content-Length", str(len(body)))
        if self.etag:
            handler.send_header("ETag", self.etag)
        if self.last_modified:
            handler.send_header("Last-Modified", self.last_modified)
        handler.end_headers()
        handler.wfile.write(body)


class Redirect:
    def __init__(self, location, status=302):
        self.location = location
        self.status = status

    def __call__(self, handler):
        handler.send_response(self.status)
        handler.send_header("Location", self.location)
        handler.send_header("Content-Length", "0")
        handler.end_headers()


class Status:
    def __init__(self, status, body=b"<html>not here</html>"):
        self.status = status
        self.body = body

    def __call__(self, handler):
        handler.send_response(self.status)
        handler.send_header("Content-Length", str(len(self.body)))
        handler.end_headers()
        handler.wfile.write(self.body)


class Slow:
    """Answers after `seconds`, or when released."""

    def __init__(self, seconds, body):
        self.seconds = seconds
        self.body = body
        self.released = threading.Event()

    def __call__(self, handler):
        self.released.wait(self.seconds)
        Page(self.body)(handler)


class Gzipped:
    """A page sent gzipped (Content-Encoding: gzip, the encoded length as
    Content-Length) to a request whose Accept-Encoding names gzip, and as
    it is to any other. `encoded` is the body as sent gzipped (a test may
    give its own bytes, a damaged stream); `sent_gzipped` counts the
    responses that went out gzipped."""

    def __init__(self, body, encoded=None):
        self.body = body
        self.encoded = gzip.compress(body) if encoded is None else encoded
        self.sent_gzipped = 0

    def __call__(self, handler):
        asked = handler.headers.get("Accept-Encoding", "")
        zipped = "gzip" in [part.split(";")[0].strip().lower()
                            for part in asked.split(",")]
        body = self.encoded if zipped else self.body
        handler.send_response(200)
        handler.send_header("Content-Type", "text/html; charset=Shift_JIS")
        if zipped:
            handler.send_header("Content-Encoding", "gzip")
            self.sent_gzipped += 1
        handler.send_header("Content-Length", str(len(body)))
        handler.end_headers()
        handler.wfile.write(body)


class Encoded:
    """A body sent with the Content-Encoding headers a test names (one
    header line per value of `codings`, in order, none for an empty list)
    and its length as Content-Length, whatever the request's
    Accept-Encoding asks for, as a careless or hostile server sends it.
    The value of each header is the bytes given."""

    def __init__(self, encoded, codings):
        self.encoded = encoded
        self.codings = codings

    def __call__(self, handler):
        handler.send_response(200)
        handler.send_header("Content-Type", "text/html; charset=Shift_JIS")
        for coding in self.codings:
            handler.send_header("Content-Encoding", coding)
        handler.send_header("Content-Length", str(len(self.encoded)))
        handler.end_headers()
        handler.wfile.write(self.encoded)


class Stream:
    """A page of `size` bytes: head, filler generated as it is sent, tail;
    sent in chunks, without Content-Length unless told. Counts the bytes it
    managed to send. With `stall_after`, it sends that many bytes, sets
    `stalled` and then waits until it is released."""

    def __init__(self, size, head=b"<html>", tail=b"</html>",
                 content_length=True, stall_after=None):
        self.size = size
        self.head = head
        self.tail = tail
        self.content_length = content_length
        self.stall_after = stall_after
        self.sent = 0
        self.stalled = threading.Event()
        self.released = threading.Event()

    def __call__(self, handler):
        handler.send_response(200)
        if self.content_length:
            handler.send_header("Content-Length", str(self.size))
        else:
            handler.send_header("Connection", "close")
        handler.end_headers()
        filler = (b"<div class=\"ad\"><a href=\"/x\">\x8d\x4c\x8d\x90</a>"
                  b"<!-- --></div>\r\n") * 1500
        left = self.size - len(self.head) - len(self.tail)
        try:
            self._send(handler, self.head)
            while left > 0:
                chunk = filler[:left]
                if (self.stall_after is not None and
                        self.sent + len(chunk) > self.stall_after):
                    chunk = chunk[:max(self.stall_after - self.sent, 0)]
                    self._send(handler, chunk)
                    handler.wfile.flush()
                    self.stalled.set()
                    self.released.wait(60)
                    return
                self._send(handler, chunk)
                left -= len(chunk)
            self._send(handler, self.tail)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def _send(self, handler, data):
        handler.wfile.write(data)
        self.sent += len(data)


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def do_GET(self):  # noqa: N802 (the library's name)
        server = self.server.owner
        server.requests.append((self.path, dict(self.headers.items())))
        route = server.routes.get(self.path.split("?")[0]) or Status(404)
        try:
            route(self)
        except (BrokenPipeError, ConnectionResetError):
            pass  # the client went away: a test of that is under way

    def log_message(self, *args):  # quiet
        pass


class PageServer:
    def __init__(self, tls=None):
        self.routes = {}
        self.requests = []
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), _Handler)
        self.httpd.daemon_threads = True
        self.httpd.owner = self
        if tls is not None:
            self.httpd.socket = tls.wrap_socket(self.httpd.socket,
                                                server_side=True)
        self.scheme = "https" if tls is not None else "http"
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever,
                                       daemon=True)
        self.thread.start()

    def route(self, path, answer):
        self.routes[path] = answer
        return answer

    def url(self, path):
        return "%s://127.0.0.1:%d%s" % (self.scheme, self.port, path)

    def requests_for(self, path):
        return [headers for p, headers in self.requests if p == path]

    def close(self):
        for route in self.routes.values():
            for event in ("released",):
                if hasattr(route, event):
                    getattr(route, event).set()
        self.httpd.shutdown()
        self.httpd.server_close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def refused_port():
    """A port on 127.0.0.1 where nothing listens: bound by the system's
    choice, then closed."""
    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    return port


def wait_for(condition, seconds=30):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.02)
    return False
