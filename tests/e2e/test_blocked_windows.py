"""Window requests a page may not make: without a click, more than one from a click, more
than twenty from a page; the bar that tells of them, its Open It and Allow for This Site."""

import unittest

import harness
from harness import accessibility, interact

START_TITLE = "Start"
BLOCK = ("<style>body{margin:0}#it{position:absolute;left:0;top:0;width:400px;height:300px;"
         "display:block;background:#cde}</style>")
BAR_TEXT = "This page was kept from opening a window."

PAGES = {
    harness.START_PAGE_PATH: harness.html_page(START_TITLE),
    "/unasked.html": harness.html_page(
        "Unasked", "<script>onload = () => { window.open('/popup.html'); "
        "window.open('/other.html'); fetch('/tried'); };</script>"),
    "/fifty.html": harness.html_page(
        "Fifty", BLOCK + "<div id=\"it\" onclick=\"for (let i = 0; i < 50; i++) "
        "window.open('/popup.html?' + i); fetch('/clicked');\">open</div>"),
    "/popup.html": harness.html_page("Popup"),
    "/other.html": harness.html_page("Other"),
}


class BlockedWindowCase(harness.E2ECase):
    def setUp(self):
        super().setUp()
        self.start_at_start_page(PAGES, START_TITLE)
        self.app = self.window.application

    def open_page(self, path, title):
        self.window.go_to(self.pages.url(path))
        self.window.wait_for_page(title, self.pages.url(path))

    def new_windows(self):
        return [window for window in self.program.visible_top_levels()
                if window != self.window.x_window]

    def bars_shown(self):
        return accessibility.find_all(self.app, "label", BAR_TEXT, showing=True)

    def popup_requests(self):
        return [path for path in self.pages.requested_paths() if path.startswith("/popup")]


class BlockedTest(BlockedWindowCase):
    def test_a_request_without_a_click_is_refused_and_open_it_opens_that_one(self):
        self.open_page("/unasked.html", "Unasked")
        self.pages.wait_for_request("/tried")
        accessibility.find(self.app, "label", BAR_TEXT)
        self.window.settle()
        self.assertEqual([], self.new_windows())
        self.assertEqual([], self.popup_requests())
        self.assertEqual(1, len(self.bars_shown()), "one bar for the page's two requests")
        open_it = accessibility.find(self.app, "push button", "Open It")
        interact.click_at(*accessibility.centre(open_it))
        harness.wait_for(lambda: [harness.xwindows.caption(w) for w in self.new_windows()] ==
                         ["Popup"], 15, "the refused request's window")
        self.assertEqual([], self.bars_shown(), "the bar goes once answered")
        self.assertEqual("Unasked", self.window.caption())
        # Another page has a bar of its own.
        interact.activate(self.window.x_window)
        self.open_page("/fifty.html", "Fifty")
        self.assertEqual([], self.bars_shown())

    def test_fifty_requests_from_one_click_open_one_window(self):
        self.open_page("/fifty.html", "Fifty")
        pane = accessibility.find(self.app, None, "Web page")
        left, top, _, _ = accessibility.extents(pane)
        interact.click_at(left + 100, top + 100)
        self.pages.wait_for_request("/clicked")
        harness.wait_for(lambda: len(self.new_windows()) == 1, 15, "the click's window")
        accessibility.find(self.app, "label", BAR_TEXT)
        self.window.settle()
        self.assertEqual(1, len(self.new_windows()))
        self.assertEqual(["/popup.html?0"], self.popup_requests())

    def test_allow_for_this_site_lets_the_page_open_its_windows(self):
        self.open_page("/unasked.html", "Unasked")
        allow = accessibility.find(self.app, "push button", "Allow for This Site")
        interact.click_at(*accessibility.centre(allow))
        harness.wait_for(lambda: len(self.new_windows()) == 1, 15, "the refused request's window")
        self.pages.wait_for_request("/popup.html")
        # Loaded again, the page opens both windows it asks for.
        interact.activate(self.window.x_window)
        tried = self.pages.requested_paths().count("/tried")
        self.window.click("Refresh")
        self.pages.wait_for_request("/tried", count=tried + 1)
        harness.wait_for(lambda: len(self.new_windows()) == 3, 15, "both of the page's windows")
        self.window.settle()
        self.assertEqual([], self.bars_shown())


if __name__ == "__main__":
    unittest.main()
