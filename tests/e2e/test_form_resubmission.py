"""A reload that would send a form again asks first; Cancel sends nothing and leaves the
page as it was, Send sends the form once more. (Going back to the form's answer shows it
from the engine's cache and sends nothing.)"""

import unittest

import harness
from harness import accessibility, downloads, interact

START_TITLE = "Start"
QUESTION = "Send Form Again"
FORM = harness.html_page(
    "Form", "<style>body{margin:0}button{width:400px;height:300px}</style>"
    "<form method=\"post\" action=\"/sent.html\"><input type=\"hidden\" name=\"n\" value=\"1\">"
    "<button>Send</button></form>")
SENT = harness.html_page("Sent", "Thank you")


class FormResubmissionTest(harness.E2ECase):
    def setUp(self):
        super().setUp()
        self.start_at_start_page({harness.START_PAGE_PATH: harness.html_page(START_TITLE),
                                  "/form.html": FORM,
                                  "/sent.html": SENT,
                                  "/a.html": harness.html_page("Page A")}, START_TITLE)
        self.app = self.window.application
        self.window.go_to(self.pages.url("/form.html"))
        self.window.wait_for_page("Form", self.pages.url("/form.html"))
        pane = accessibility.find(self.app, None, "Web page")
        left, top, _, _ = accessibility.extents(pane)
        interact.click_at(left + 100, top + 100)
        self.window.wait_for_page("Sent", self.pages.url("/sent.html"))
        self.assertEqual(1, self.posts())

    def posts(self):
        return sum(1 for request in self.pages.requests
                   if request.method == "POST" and request.path == "/sent.html")

    def answer(self, caption):
        dialog = downloads.wait_for_dialog(self.app, QUESTION)
        self.assertIn("Send the form to 127.0.0.1 again?", downloads.dialog_texts(dialog))
        downloads.press(dialog, caption)
        downloads.wait_gone(self.app, QUESTION)

    def test_f5_asks_and_cancel_sends_nothing_then_send_sends_once(self):
        interact.key("F5")
        self.answer("Cancel")
        downloads.settle()
        self.assertEqual(1, self.posts())
        self.assertEqual(("Sent", self.pages.url("/sent.html")),
                         (self.window.caption(), self.window.address()))
        interact.key("F5")
        self.answer("Send")
        self.pages.wait_for_request("/sent.html", count=2)
        self.window.wait_for_page("Sent", self.pages.url("/sent.html"))
        downloads.settle()
        self.assertEqual(2, self.posts())


if __name__ == "__main__":
    unittest.main()
