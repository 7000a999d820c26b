"""Test helper: a server on 127.0.0.1 (port 0, read back) that answers each
request with exactly the bytes a case gives, as a hostile server would: bare
CRs in headers, informational responses, chunked trailers, giant header
lines, lying lengths. It records every request (its line, headers and the
time it came) and closes each connection after its answer.

    with RawServer() as server:
        server.route("/x", b"HTTP/1.1 200 OK\\r\\n...")
        url = server.url("/x")

An answer is bytes, a callable that takes the Request and answers bytes or
an iterable of chunks of bytes (for answers too large to hold), or a list
of those: the answer to the first request, the second, ..., the last one
repeated. Give it an ssl.SSLContext to serve https; with proxy=True it
takes absolute request targets (a proxy's requests) and routes them by the
whole URL. An https server waits handshake_delays[0] seconds before the
first connection's handshake, [1] before the second's, and so on: the
client's request goes out that much later than it meant it to. Every socket has a timeout, so no case waits without end.
"""
import socket
import threading
import time

TIMEOUT = 30  # seconds any one read or write may take


class Request:
    def __init__(self, target, headers, raw):
        self.target = target    # as the request line gives it
        self.headers = headers  # [(name, value)], in order, as sent
        self.raw = raw          # the request's head, as bytes
        self.time = time.monotonic()

    def header(self, name):
        """The first header of that name (in any case), or None."""
        for key, value in self.headers:
            if key.lower() == name.lower():
                return value
        return None


def response(status=b"200 OK", headers=(), body=b"", length=True):
    """An HTTP/1.1 response that closes its connection; headers are
    (name, value) bytes pairs, sent as they are."""
    head = b"HTTP/1.1 " + status + b"\r\nConnection: close\r\n"
    for name, value in headers:
        head += name + b": " + value + b"\r\n"
    if length:
        head += b"Content-Length: %d\r\n" % len(body)
    return head + b"\r\n" + body


class RawServer:
    def __init__(self, tls=None, proxy=False):
        self.routes = {}
        self.requests = []
        self.tls = tls
        self.proxy = proxy
        self.handshake_delays = []
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(16)
        self.listener.settimeout(0.2)
        self.port = self.listener.getsockname()[1]
        self.scheme = "https" if tls is not None else "http"
        self.closed = threading.Event()
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def route(self, path, answer):
        self.routes[path] = list(answer) if isinstance(answer, list) else [
            answer]
        return answer

    def url(self, path):
        return "%s://127.0.0.1:%d%s" % (self.scheme, self.port, path)

    def requests_for(self, path):
        return [r for r in self.requests if r.target.split("?")[0] == path]

    def close(self):
        """Stops serving, and lets go of the answers (some are large: the
        test runner keeps every case, and so its server, to the end)."""
        self.closed.set()
        self.thread.join(10)
        self.listener.close()
        self.routes.clear()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _serve(self):
        while not self.closed.is_set():
            try:
                connection, _ = self.listener.accept()
            except OSError:
                continue
            threading.Thread(target=self._answer, args=(connection,),
                             daemon=True).start()

    def _answer(self, connection):
        connection.settimeout(TIMEOUT)
        try:
            if self.tls is not None:
                if self.handshake_delays:
                    time.sleep(self.handshake_delays.pop(0))
                connection = self.tls.wrap_socket(connection,
                                                  server_side=True)
            request = self._read_request(connection)
            if request is None:
                return
            self.requests.append(request)
            answers = self.routes.get(request.target.split("?")[0])
            if answers is None:
                answer = response(b"404 Not Found", body=b"not here")
            else:
                served = len(self.requests_for(request.target.split("?")[0]))
                answer = answers[min(served, len(answers)) - 1]
            if callable(answer):
                answer = answer(request)
            for chunk in [answer] if isinstance(answer, bytes) else answer:
                connection.sendall(chunk)
        except (OSError, ValueError):
            pass  # the client went away or refused the handshake
        finally:
            connection.close()

    @staticmethod
    def _read_request(connection):
        head = b""
        while b"\r\n\r\n" not in head:
            data = connection.recv(65536)
            if not data or len(head) > 1 << 20:
                return None
            head += data
        lines = head.split(b"\r\n\r\n", 1)[0].split(b"\r\n")
        target = lines[0].split(b" ")[1].decode("latin-1")
        headers = []
        for line in lines[1:]:
            name, _, value = line.partition(b":")
            headers.append((name.decode("latin-1"),
                            value.strip().decode("latin-1")))
        return Request(target, headers, head)


def make_ca(folder):
    """A certificate authority and a server certificate for 127.0.0.1 that
    it signed, made with /usr/bin/openssl into folder. Answers the paths
    (ca, cert, key). The server's names are the IP address and the same
    text as a DNS name: Wine's check of a certificate's names reads only
    DNS names."""
    import os
    import subprocess
    ca_key = os.path.join(folder, "ca-key.pem")
    ca = os.path.join(folder, "ca.pem")
    key = os.path.join(folder, "server-key.pem")
    request = os.path.join(folder, "server.csr")
    cert = os.path.join(folder, "server.pem")
    extensions = os.path.join(folder, "server.ext")
    with open(extensions, "w") as f:
        f.write("subjectAltName=IP:127.0.0.1,DNS:127.0.0.1\n"
                "basicConstraints=CA:FALSE\n"
                "extendedKeyUsage=serverAuth\n")
    for command in (
            ["req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
             ca_key, "-out", ca, "-days", "2", "-subj", "/CN=vantoki test CA",
             "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign"],
            ["req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out",
             request, "-subj", "/CN=127.0.0.1"],
            ["x509", "-req", "-in", request, "-CA", ca, "-CAkey", ca_key,
             "-CAcreateserial", "-out", cert, "-days", "1", "-extfile",
             extensions]):
        subprocess.run(["/usr/bin/openssl"] + command, check=True,
                       capture_output=True)
    return ca, cert, key
