"""Loads that fail show our error page: its title is the address's host, so the caption
names it and the address box keeps the failed address; Try Again and the history work as
for any page."""

import socket
import unittest

import harness
from harness import accessibility, interact
from harness.certificates import issue

START_TITLE = "Start"
STOPPER_TITLE = "Stopper"
# The first click in the page sends it to a page the server holds, the second stops that.
STOPPER_PAGE = harness.html_page(
    STOPPER_TITLE, "<style>body{margin:0;height:100vh}</style><script>let clicks = 0;"
    "document.body.onclick = () => { if (clicks++ === 0) location.href = '/held.html';"
    " else window.stop(); };</script>")


def closed_port():
    """A port on 127.0.0.1 where nothing listens (bound, then let go)."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class ErrorPageCase(harness.E2ECase):
    def setUp(self):
        super().setUp()
        self.port = closed_port()
        self.pages = self.serve_pages({
            harness.START_PAGE_PATH: harness.html_page(START_TITLE),
            "/a.html": harness.html_page("Page A"),
            "/held.html": harness.html_page("Held"),
            "/stopper.html": STOPPER_PAGE,
            "/to-ignored": harness.redirect("tamlo-accept-certificate:0123456789abcdef"),
            "/link.html": harness.html_page(
                "Link page", "<style>body{margin:0}a{display:block;width:400px;height:300px}"
                f"</style><a href=\"http://127.0.0.1:{self.port}/gone.html\">gone</a>"),
        })
        self.program = self.start_program()
        self.window = harness.MainWindow(self.program.pid)
        self.window.wait_for_page(START_TITLE, self.pages.url(harness.START_PAGE_PATH), 30)

    def click_in_page(self):
        pane = accessibility.find(self.window.application, None, "Web page")
        left, top, _, _ = accessibility.extents(pane)
        interact.click_at(left + 100, top + 100)


class FailedLoadTest(ErrorPageCase):
    def test_go_to_an_address_that_fails_shows_its_host_and_keeps_the_address(self):
        cases = [
            ("connection refused", f"http://127.0.0.1:{self.port}/page.html", "127.0.0.1"),
            ("a port WebKit refuses", "http://127.0.0.1:1/", "127.0.0.1"),
            ("unknown host", "http://no-such-host.invalid/page.html", "no-such-host.invalid"),
        ]
        for what, address, host in cases:
            with self.subTest(what):
                self.window.go_to(address)
                self.window.wait_for_page(host, address, timeout=20)

    def test_a_certificate_nobody_vouches_for_shows_the_error_page(self):
        server = self.serve_pages({"/": harness.html_page("Secure")}, port=0,
                                  tls=issue("127.0.0.1").server_context(self.profile_home))
        address = server.url("/")
        self.window.go_to(address)
        self.window.wait_for_page("127.0.0.1", address, timeout=20)

    def test_a_link_to_a_closed_port_shows_the_error_page(self):
        self.window.go_to(self.pages.url("/link.html"))
        self.window.wait_for_page("Link page", self.pages.url("/link.html"))
        self.click_in_page()
        self.window.wait_for_page("127.0.0.1", f"http://127.0.0.1:{self.port}/gone.html", 20)

    def test_the_error_page_is_a_step_of_the_history(self):
        failed = f"http://127.0.0.1:{self.port}/page.html"
        self.window.go_to(failed)
        self.window.wait_for_page("127.0.0.1", failed, 20)
        self.window.go_to(self.pages.url("/a.html"))
        self.window.wait_for_page("Page A", self.pages.url("/a.html"))
        self.window.click("Back")
        self.window.wait_for_page("127.0.0.1", failed, 20)
        self.window.click("Back")
        self.window.wait_for_page(START_TITLE, self.pages.url(harness.START_PAGE_PATH))
        harness.wait_for(lambda: not self.window.is_enabled("Back"), 10, "Back disabled")
        self.window.click("Forward")
        self.window.wait_for_page("127.0.0.1", failed, 20)

    def test_try_again_loads_the_address_once_it_answers(self):
        failed = f"http://127.0.0.1:{self.port}/page.html"
        self.window.go_to(failed)
        self.window.wait_for_page("127.0.0.1", failed, 20)
        self.serve_pages({"/page.html": harness.html_page("Back again")}, port=self.port)
        # Try Again is the page's only link: the first Tab reaches it.
        self.click_in_page()
        interact.key("Tab")
        interact.key("Return")
        self.window.wait_for_page("Back again", failed, 20)


class CancelledLoadTest(ErrorPageCase):
    """A load that somebody cancelled is no failure: the page it left stays, no error page."""

    def stop_from_the_page(self):
        self.window.go_to(self.pages.url("/stopper.html"))
        self.window.wait_for_page(STOPPER_TITLE, self.pages.url("/stopper.html"))
        self.click_in_page()
        self.pages.wait_for_request("/held.html")
        self.click_in_page()
        return STOPPER_TITLE

    def redirect_to_an_ignored_address(self):
        self.window.go_to(self.pages.url("/to-ignored"))
        self.pages.wait_for_request("/to-ignored")
        return START_TITLE

    def test_a_cancelled_load_leaves_the_page_as_it_was(self):
        cases = [
            ("the page's window.stop()", self.stop_from_the_page),
            ("a redirect to an address the browser ignores", self.redirect_to_an_ignored_address),
        ]
        for what, cancel in cases:
            with self.subTest(what):
                self.window.go_to(self.pages.url(harness.START_PAGE_PATH))
                self.window.wait_for_page(START_TITLE, self.pages.url(harness.START_PAGE_PATH))
                self.pages.hold("/held.html")
                title = cancel()
                self.window.settle()
                self.assertEqual(title, self.window.caption())
                self.assertEqual([], self.window.shown_messages())
                # A load still on its way would show its page now.
                self.pages.release("/held.html")
                self.window.settle()
                self.assertEqual(title, self.window.caption())


if __name__ == "__main__":
    unittest.main()
