"""Web pages served on 127.0.0.1 from a dict, with a record of every request."""

import http.server
import select
import socket
import ssl
import sys
import threading
import time

from .waiting import DEFAULT_TIMEOUT_S, WaitTimeout, deadline

# The start page that test builds of the browser load; each session has a network of its
# own, so the fixed port is free in every one of them.
START_PAGE_PORT = 47831
START_PAGE_PATH = "/start.html"
HOLD_LIMIT_S = 60.0


def html_page(title, body=""):
    return (f"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>{title}</title>"
            f"</head><body>{body}</body></html>")


class Attachment:
    """A response the browser saves rather than shows: Content-Disposition: attachment.

    declared_length above len(body) makes the server cut the connection after the body;
    with stall=True it first waits (at most HOLD_LIMIT_S) until finish() is called, so the
    download stays under way. body_sent is set once the body has gone out.
    """

    def __init__(self, body, filename, content_type="application/octet-stream",
                 declared_length=None, stall=False):
        self.body = body.encode("utf-8") if isinstance(body, str) else body
        self.filename = filename
        self.content_type = content_type
        self.declared_length = declared_length or len(self.body)
        self.stall = stall
        self.body_sent = threading.Event()
        self._finish = threading.Event()

    def finish(self):
        self._finish.set()

    def send(self, handler, send_body):
        handler.send_response(200)
        handler.send_header("Content-Type", self.content_type)
        handler.send_header("Content-Disposition", f'attachment; filename="{self.filename}"')
        handler.send_header("Content-Length", str(self.declared_length))
        handler.send_header("Cache-Control", "no-store")
        handler.end_headers()
        if not send_body:
            return
        try:
            handler.wfile.write(self.body)
            handler.wfile.flush()
            self.body_sent.set()
            if self.declared_length > len(self.body):
                if self.stall:
                    self._finish.wait(HOLD_LIMIT_S)
                handler.close_connection = True
                handler.connection.shutdown(2)
        except (BrokenPipeError, ConnectionResetError):
            handler.close_connection = True  # the browser ended the download first


class Streamed:
    """An HTML page sent in parts: `first` at once, then each of `rest` after an equal share
    of `seconds`, with no length given, so the engine reads it as it comes."""

    def __init__(self, first, rest, seconds):
        self.first, self.rest, self.seconds = first, list(rest), seconds


def redirect(location, status=302):
    """A page that sends the browser on to location."""
    return (status, "text/html; charset=utf-8", "", {"Location": location})


class Request:
    def __init__(self, method, path, headers):
        self.method = method
        self.path = path
        self.headers = headers
        self.time = time.monotonic()

    def __repr__(self):
        return f"Request({self.method} {self.path})"


class _Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A browser that went elsewhere (or ended) before its answer was all sent is no
        # fault of the server's: only other errors are printed.
        if not isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError)):
            super().handle_error(request, client_address)


class PageServer:
    """Serves pages {path: body} on 127.0.0.1 in a thread of the test process.

    Port 0 with tls (an ssl.SSLContext) serves HTTPS on a free port (then .port).
    A body is text (sent as UTF-8 HTML), a tuple (status, content type, bytes or text) or
    (status, content type, body, {header: value}), an Attachment, a Streamed page, or a
    function of the request's headers that returns one of those. Paths not in the dict get
    404. Use as a context manager or call start() and stop().
    """

    def __init__(self, pages=None, port=START_PAGE_PORT, tls=None):
        self.pages = dict(pages or {})
        self.port = port
        self.tls = tls  # an ssl.SSLContext: the pages are served over HTTPS
        self.requests = []
        self.started_at = None  # time.monotonic() at start(): requests' times count from it
        # Guards the record and the pages; waiters for a request are woken as it comes.
        self._lock = threading.Condition()
        self._held = {}
        self.abandoned = []  # paths of held requests whose connection the browser closed
        self._server = None
        self._thread = None

    def url(self, path=START_PAGE_PATH):
        scheme = "https" if self.tls else "http"
        return f"{scheme}://127.0.0.1:{self.port}{path}"

    def set_page(self, path, body):
        with self._lock:
            self.pages[path] = body

    def hold(self, path):
        """Makes requests for path wait (at most HOLD_LIMIT_S) until release(path)."""
        with self._lock:
            self._held.setdefault(path, threading.Event())

    def release(self, path):
        with self._lock:
            gate = self._held.pop(path, None)
        if gate:
            gate.set()

    def wait_until_abandoned(self, path, timeout=DEFAULT_TIMEOUT_S):
        """Waits until the browser gives up a held request for path: it closes the
        connection without waiting for the answer (Stop, another navigation)."""
        limit = deadline(timeout)
        with self._lock:
            if not self._lock.wait_for(lambda: path in self.abandoned, limit):
                raise WaitTimeout(f"timed out after {limit:g}s waiting for the browser to give up "
                                  f"its request for {self.url(path)}")

    def request_log(self):
        """Every request so far, one a line: seconds since the start, method, path."""
        with self._lock:
            return "".join(f"{request.time - self.started_at:8.3f}s {request.method} "
                           f"{request.path}\n" for request in self.requests)

    def requested_paths(self):
        with self._lock:
            return [request.path for request in self.requests]

    def wait_for_request(self, path, timeout=DEFAULT_TIMEOUT_S, count=1):
        """Waits until path has been requested count times in all; returns the last request."""
        def arrived():
            matching = [request for request in self.requests if request.path == path]
            return matching[-1] if len(matching) >= count else None
        limit = deadline(timeout)
        with self._lock:
            request = self._lock.wait_for(arrived, limit)
        if request is None:
            raise WaitTimeout(f"timed out after {limit:g}s waiting for {count} request(s) "
                              f"for {self.url(path)}")
        return request

    def start(self):
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def _answer(self, send_body):
                path = self.path.split("?", 1)[0]
                with owner._lock:
                    owner.requests.append(Request(self.command, self.path, dict(self.headers)))
                    owner._lock.notify_all()
                    gate = owner._held.get(path)
                if gate and not self._wait_at(gate):
                    with owner._lock:
                        owner.abandoned.append(path)
                        owner._lock.notify_all()
                    self.close_connection = True
                    return
                with owner._lock:
                    page = owner.pages.get(path)
                if callable(page):
                    page = page(dict(self.headers))
                if isinstance(page, Attachment):
                    return page.send(self, send_body)
                if isinstance(page, Streamed):
                    self._stream(page, send_body)
                    return
                if page is None:
                    page = (404, "text/html; charset=utf-8", html_page("Not found"))
                elif isinstance(page, str):
                    page = (200, "text/html; charset=utf-8", page)
                status, content_type, body, headers = (tuple(page) + ({},))[:4]
                data = body.encode("utf-8") if isinstance(body, str) else body
                self.send_response(status)
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(data)))
                self.send_header("Cache-Control", "no-store")
                for header, value in headers.items():
                    self.send_header(header, value)
                self.end_headers()
                if send_body:
                    self.wfile.write(data)

            def _wait_at(self, gate):
                """Waits until the gate opens; False when the browser closed the connection
                first (it gave the request up)."""
                limit = time.monotonic() + HOLD_LIMIT_S
                while not gate.wait(0.05):
                    if self._closed_by_browser():
                        return False
                    if time.monotonic() > limit:
                        return True  # answered after all, as a held request always was
                return True

            def _closed_by_browser(self):
                if isinstance(self.connection, ssl.SSLSocket):
                    return False  # its bytes are not ours to peek at
                readable, _, _ = select.select([self.connection], [], [], 0)
                try:
                    return bool(readable) and not self.connection.recv(1, socket.MSG_PEEK)
                except OSError:
                    return True

            def _stream(self, page, send_body):
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Cache-Control", "no-store")
                self.send_header("Connection", "close")
                self.end_headers()
                self.close_connection = True
                if not send_body:
                    return
                try:
                    self.wfile.write(page.first.encode("utf-8"))
                    self.wfile.flush()
                    for part in page.rest:
                        time.sleep(page.seconds / max(len(page.rest), 1))
                        self.wfile.write(part.encode("utf-8"))
                        self.wfile.flush()
                except (BrokenPipeError, ConnectionResetError):
                    pass  # the browser went elsewhere before the page was all sent

            def handle(self):
                # The handshake is made here, in the connection's own thread: made while
                # accepting, a connection the engine opened ahead and left idle would hold up
                # every other.
                if owner.tls:
                    try:
                        self.connection.do_handshake()
                    except (ssl.SSLError, OSError):
                        return  # the browser refused the certificate
                super().handle()

            def do_GET(self):  # noqa: N802 - the name http.server calls
                self._answer(True)

            def do_HEAD(self):  # noqa: N802
                self._answer(False)

            def do_POST(self):  # noqa: N802
                length = int(self.headers.get("Content-Length") or 0)
                self.rfile.read(length)
                self._answer(True)

            def log_message(self, *args):
                pass

        try:
            self._server = _Server(("127.0.0.1", self.port), Handler)
        except OSError as error:
            raise RuntimeError(f"cannot serve pages on 127.0.0.1:{self.port}: {error}") from error
        self.port = self._server.server_address[1]
        if self.tls:
            self._server.socket = self.tls.wrap_socket(self._server.socket, server_side=True,
                                                       do_handshake_on_connect=False)
        self._thread = threading.Thread(target=self._server.serve_forever,
                                        kwargs={"poll_interval": 0.05}, daemon=True)
        self.started_at = time.monotonic()
        self._thread.start()
        return self

    def stop(self):
        with self._lock:
            gates, self._held = list(self._held.values()), {}
        for gate in gates:
            gate.set()
        if self._server is not None:
            self._server.shutdown()
            self._server.server_close()
            self._thread.join(timeout=5)
            self._server = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()
