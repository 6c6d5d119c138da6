"""The page alone on the screen: a page's fullscreen request and its exit, Escape, and F11 in
the main window and in a window a page opened."""

import unittest

import harness
from harness import accessibility, interact, xwindows

START_TITLE = "Start"
BUTTONS = ("<style>body{margin:0}button{position:absolute;left:0;width:300px;height:100px}"
           "#enter{top:0}#leave{top:150px}</style>"
           "<button id=\"enter\" onclick=\"document.documentElement.requestFullscreen()\">"
           "enter</button><button id=\"leave\" onclick=\"document.exitFullscreen()\">leave"
           "</button>")
PAGES = {
    harness.START_PAGE_PATH: harness.html_page(START_TITLE),
    "/fullscreen.html": harness.html_page("Fullscreen page", BUTTONS),
    "/opener.html": harness.html_page(
        "Opener", "<style>body{margin:0}a{display:block;width:300px;height:100px}</style>"
        '<a href="/fullscreen.html" target="_blank">open</a>'),
}


class FullscreenCase(harness.E2ECase):
    def setUp(self):
        super().setUp()
        self.start_at_start_page(PAGES, START_TITLE)
        self.app = self.window.application
        self.window.go_to(self.pages.url("/fullscreen.html"))
        self.window.wait_for_page("Fullscreen page", self.pages.url("/fullscreen.html"))
        self.toolbar = self.window.toolbar()
        self.box = self.window.address_box()

    def pane(self):
        return accessibility.find(self.app, None, "Web page")

    def is_fullscreen(self, window):
        return "FULLSCREEN" in xwindows.net_wm_state(window)

    def wait_for_fullscreen(self, window):
        harness.wait_for(lambda: self.is_fullscreen(window), 15, "the window to be fullscreen")
        width, height = xwindows.screen_size()
        harness.wait_for(lambda: accessibility.extents(self.pane()) == (0, 0, width, height), 15,
                         "the page to fill the screen")
        self.assertFalse(accessibility.is_showing(self.box), "the box hidden")
        self.assertFalse(accessibility.is_showing(self.toolbar), "the toolbar hidden")

    def wait_for_window_back(self, window):
        harness.wait_for(lambda: not self.is_fullscreen(window), 15, "the window to come back")
        harness.wait_for(lambda: accessibility.is_showing(self.toolbar), 15,
                         "the toolbar back")
        self.assertTrue(accessibility.is_showing(self.box))
        self.assertTrue(xwindows.is_maximised(window), "as it was before")

    def click_button(self, top):
        left, page_top, _, _ = accessibility.extents(self.pane())
        interact.click_at(left + 150, page_top + top + 50)


class PageFullscreenTest(FullscreenCase):
    def test_the_page_fills_the_screen_and_escape_or_its_exit_bring_the_window_back(self):
        for leave in ("Escape", "the page's exit"):
            with self.subTest(leave=leave):
                self.click_button(0)
                self.wait_for_fullscreen(self.window.x_window)
                if leave == "Escape":
                    interact.key("Escape")
                else:
                    self.click_button(150)
                self.wait_for_window_back(self.window.x_window)

    def test_f11_toggles_the_whole_window_and_also_ends_the_pages_fullscreen(self):
        self.click_button(300)  # the page, away from its buttons, takes the keys
        interact.key("F11")
        self.wait_for_fullscreen(self.window.x_window)
        interact.key("F11")
        self.wait_for_window_back(self.window.x_window)
        self.click_button(0)
        self.wait_for_fullscreen(self.window.x_window)
        interact.key("F11")
        self.wait_for_window_back(self.window.x_window)


class OpenedWindowFullscreenTest(FullscreenCase):
    def test_a_window_a_page_opened_fills_the_screen_with_its_page_alone(self):
        self.window.go_to(self.pages.url("/opener.html"))
        self.window.wait_for_page("Opener", self.pages.url("/opener.html"))
        self.click_button(0)
        popup = harness.wait_for(lambda: next((w for w in self.program.visible_top_levels()
                                               if w != self.window.x_window), None), 15,
                                 "the opened window")
        harness.wait_for(lambda: xwindows.caption(popup) == "Fullscreen page", 15, "its page")
        frame = self.program.window("Fullscreen page")
        line = accessibility.find(frame, "label", "Address")
        x, y, width, _ = xwindows.geometry(popup)
        interact.click_at(x + width - 50, y + 300)
        interact.key("F11")
        harness.wait_for(lambda: self.is_fullscreen(popup), 15, "the window to be fullscreen")
        harness.wait_for(lambda: not accessibility.is_showing(line), 15, "its address line hidden")
        interact.key("F11")
        harness.wait_for(lambda: not self.is_fullscreen(popup), 15, "the window back")
        harness.wait_for(lambda: accessibility.is_showing(line), 15, "its address line back")
        self.assertFalse(self.is_fullscreen(self.window.x_window), "the main window untouched")


if __name__ == "__main__":
    unittest.main()
