"""Closing a window lets its page speak first: a page that asks before it is left (a form
being filled in) has the user asked Leave or Stay, in the main window and in a window a page
opened; a page whose script never answers does not keep the main window open."""

import unittest

import harness
from harness import accessibility, downloads, interact, xwindows
from page_case import START_TITLE, PageCase

FIELD = ("<style>body{margin:0}#it{position:absolute;left:0;top:0;width:400px;height:60px}"
         "</style><input id=\"it\">")
PAGES = {
    harness.START_PAGE_PATH: harness.html_page(START_TITLE),
    # Asks before it is left, once the user has typed into it.
    "/draft.html": harness.html_page(
        "Draft", FIELD + "<script>onbeforeunload = (event) => { fetch('/asked');"
        " event.preventDefault(); event.returnValue = ''; };</script>"),
    # The same, with a download that stays running.
    "/draft-download.html": harness.html_page(
        "Draft", FIELD + "<a href=\"/stall\" download style=\"position:absolute;left:0;"
        "top:100px;font-size:40px\">get</a><script>onbeforeunload = (event) => {"
        " fetch('/asked'); event.preventDefault(); event.returnValue = ''; };</script>"),
    "/stall": harness.Attachment(b"x" * 1000, "big.bin", declared_length=100000, stall=True),
    # Would ask, but its script never returns once a key is typed.
    "/busy.html": harness.html_page(
        "Busy", FIELD + "<script>onbeforeunload = (event) => event.preventDefault();"
        " document.getElementById('it').onkeydown = () => { fetch('/busy'); for (;;); };"
        "</script>"),
    "/opener.html": harness.html_page(
        "Opener", "<style>body{margin:0}#it{position:absolute;left:0;top:0;width:400px;"
        "height:300px}</style><a id=\"it\" href=\"/draft.html\" target=\"_blank\">open</a>"),
}


class LeavingPagesTest(PageCase):
    PAGES = PAGES

    def type_into_page(self, path, title):
        left, top = self.open_page(path, title)
        interact.click_at(left + 100, top + 30)
        interact.type_text("draft")

    def close_and_wait_for_the_question(self):
        asked = self.pages.requested_paths().count("/asked")
        interact.click_close_box(self.window.x_window)
        question = downloads.wait_for_dialog(self.app, "Leave Page")
        self.assertIn("Leave http://127.0.0.1:47831 and quit?", downloads.dialog_texts(question))
        self.pages.wait_for_request("/asked", count=asked + 1)
        return question

    def test_a_page_that_asks_keeps_the_window_on_stay_and_quits_on_leave(self):
        self.type_into_page("/draft.html", "Draft")
        downloads.press(self.close_and_wait_for_the_question(), "Stay")
        downloads.wait_gone(self.app, "Leave Page")
        downloads.settle()
        self.assertTrue(self.program.is_running(), "Stay keeps the program")
        self.assertEqual(("Draft", self.pages.url("/draft.html")),
                         (self.window.caption(), self.window.address()))
        # Asked again at the next close, and Leave ends the program.
        downloads.press(self.close_and_wait_for_the_question(), "Leave")
        self.assertEqual(0, self.program.wait_exit(30))

    def test_with_a_download_running_the_page_is_asked_first_then_the_download(self):
        left, top = self.open_page("/draft-download.html", "Draft")
        interact.click_at(left + 20, top + 120)
        self.pages.pages["/stall"].body_sent.wait(20)
        downloads.DownloadsWindow(self.app).wait_for_status("big.bin", "1.0 kB of 100.0 kB")
        interact.click_at(left + 100, top + 30)
        interact.type_text("draft")
        downloads.press(self.close_and_wait_for_the_question(), "Leave")
        question = downloads.wait_for_dialog(self.app, "Quit")
        self.assertIn("Quit and cancel 1 download?", downloads.dialog_texts(question))
        downloads.press(question, "Quit")
        self.assertEqual(0, self.program.wait_exit(30))
        self.pages.pages["/stall"].finish()

    def test_a_page_whose_script_never_answers_does_not_keep_the_window_open(self):
        self.type_into_page("/busy.html", "Busy")
        self.pages.wait_for_request("/busy")
        interact.click_close_box(self.window.x_window)
        self.assertEqual(0, self.program.wait_exit(60))


    def test_the_close_box_of_a_window_a_page_opened_asks_its_page_first(self):
        left, top = self.open_page("/opener.html", "Opener")
        interact.click_at(left + 100, top + 100)
        popup = harness.wait_for(lambda: self.program.x_window("Draft"), 30, "the new window")
        harness.wait_for(lambda: xwindows.is_viewable(popup), 15, "the new window shown")
        # Its page below its address line: the field at the page's top left.
        popup_left = xwindows.geometry(popup)[0]
        line = accessibility.find(self.program.window("Draft"), "label", "Address")
        _, line_top, _, line_height = accessibility.extents(line)
        interact.click_at(popup_left + 100, line_top + line_height + 30)
        interact.type_text("draft")
        for answer, stays in (("Escape", True), ("Return", False)):
            with self.subTest(answer=answer):
                asked = self.pages.requested_paths().count("/asked")
                interact.click_close_box(popup)
                self.pages.wait_for_request("/asked", count=asked + 1)
                # The page's own question, over the page: Stay on Page has Escape, Leave
                # Page the focus.
                downloads.settle()
                interact.key(answer)
                if stays:
                    downloads.settle()
                    self.assertTrue(xwindows.is_viewable(popup), "Stay on Page keeps it")
                else:
                    harness.wait_for(lambda: popup not in self.program.visible_top_levels(), 15,
                                     "the window to close")
        self.assertEqual("Opener", self.window.caption())


if __name__ == "__main__":
    unittest.main()
