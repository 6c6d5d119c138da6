"""A site whose certificate cannot be trusted shows our error page: each fault in plain
words, the certificate's particulars under Details, and a way on that accepts that
certificate for that host until the program ends."""

import unittest

import harness
from harness import accessibility, certificates, interact
from harness.certificates import EXPIRED, issue

START_TITLE = "Start"
SECURE_TITLE = "Secure page"
PROCEED = "Accept the risk and continue"


def page_texts(app):
    """The text of every paragraph, heading and cell the page shows."""
    texts = []
    for accessible in accessibility.walk(accessibility.find(app, None, "Web page")):
        try:
            if accessibility.role(accessible) in ("paragraph", "heading", "table cell", "label",
                                                 "static", "section"):
                texts.append(accessibility.text(accessible))
        except Exception:  # noqa: BLE001 - an object without text, or one of a page now gone
            continue
    return " ".join(texts)


class CertificatePageCase(harness.E2ECase):
    def setUp(self):
        super().setUp()
        self.start_at_start_page({harness.START_PAGE_PATH: harness.html_page(START_TITLE)},
                                 START_TITLE)
        self.app = self.window.application

    def serve_secure(self, issued):
        return self.serve_pages({"/secure.html": harness.html_page(SECURE_TITLE, "Welcome")},
                                port=0, tls=issued.server_context(self.profile_home))

    def open_error_page(self, server):
        address = server.url("/secure.html")
        self.window.go_to(address)
        self.window.wait_for_page("127.0.0.1", address, timeout=20)
        harness.wait_for(lambda: "cannot be trusted" in page_texts(self.app) and
                         address in page_texts(self.app), 20,
                         "the certificate page of that address")
        return address

    def click_link(self, caption):
        link = accessibility.find(self.app, "link", caption, timeout=20)
        interact.click_at(*accessibility.centre(link))


class CertificateFaultTest(CertificatePageCase):
    def test_the_page_names_the_fault(self):
        authority = issue("Tamlo Test Authority", is_ca=True)
        cases = [
            ("self-signed", issue("127.0.0.1", ips=["127.0.0.1"]), "is self-signed"),
            ("expired", issue("127.0.0.1", ips=["127.0.0.1"], validity=EXPIRED), "has expired"),
            ("another name", issue("example.test", dns=["example.test"]),
             "issued for another name (example.test), not for 127.0.0.1"),
            ("no name at all", issue("127.0.0.1"), "names no site at all"),
            ("unknown issuer", issue("127.0.0.1", ips=["127.0.0.1"], issuer=authority),
             "issued by an authority the browser does not know or trust"),
        ]
        for what, issued, fault in cases:
            with self.subTest(what):
                self.open_error_page(self.serve_secure(issued))
                texts = page_texts(self.app)
                self.assertIn(fault, texts)
                if what != "no name at all":
                    self.assertNotIn("names no site", texts)
                if what != "another name":
                    self.assertNotIn("another name", texts)

    def test_details_show_the_subject_issuer_and_fingerprint(self):
        authority = issue("Tamlo Test Authority", is_ca=True)
        issued = issue("127.0.0.1", ips=["127.0.0.1"], issuer=authority)
        self.open_error_page(self.serve_secure(issued))
        summary = accessibility.find(self.app, None, "Details", timeout=20)
        interact.click_at(*accessibility.centre(summary))
        harness.wait_for(lambda: issued.sha256 in page_texts(self.app), 10,
                         "the SHA-256 fingerprint under Details")
        texts = page_texts(self.app)
        self.assertIn("CN=Tamlo Test Authority", texts)
        self.assertIn("CN=127.0.0.1", texts)


class CertificateContinueTest(CertificatePageCase):
    def test_accepting_the_risk_loads_the_page_and_holds_for_that_host_in_this_run(self):
        server = self.serve_secure(issue("127.0.0.1", ips=["127.0.0.1"]))
        address = self.open_error_page(server)
        self.click_link(PROCEED)
        self.window.wait_for_page(SECURE_TITLE, address, timeout=20)
        # Accepted for the rest of the run: the next visit asks nothing.
        self.window.go_to(self.pages.url())
        self.window.wait_for_page(START_TITLE, self.pages.url())
        self.window.go_to(address)
        self.window.wait_for_page(SECURE_TITLE, address, timeout=20)

    def test_the_acceptance_is_not_kept_for_the_next_run(self):
        server = self.serve_secure(issue("127.0.0.1", ips=["127.0.0.1"]))
        address = self.open_error_page(server)
        self.click_link(PROCEED)
        self.window.wait_for_page(SECURE_TITLE, address, timeout=20)
        interact.close_with_keyboard(self.window.x_window)
        self.assertEqual(0, self.program.wait_exit(30))
        program = self.start_program()
        self.window = harness.MainWindow(program.pid)
        self.app = self.window.application
        self.window.wait_for_page(START_TITLE, self.pages.url(), timeout=30)
        self.open_error_page(server)


if __name__ == "__main__":
    unittest.main()
