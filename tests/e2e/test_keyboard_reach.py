"""The main window from the keyboard alone: F6 between the toolbar, the address box and the
page; the arrow keys inside the toolbar; Enter and Space press the focused button."""

import unittest

import harness
from harness import accessibility, interact, screen

START_TITLE = "Start page"
SECOND_TITLE = "Second page"
# Each page reports the keys it receives, so a case knows that the page has the keyboard.
KEY_REPORTER = "<script>addEventListener('keydown', e => fetch('/key/' + e.key));</script>"


def is_focused(accessible):
    return "focused" in accessibility.states(accessible)


class KeyboardReachTest(harness.E2ECase):
    def setUp(self):
        super().setUp()
        self.pages = self.serve_pages({
            harness.START_PAGE_PATH: harness.html_page(START_TITLE, "<p>Start</p>" + KEY_REPORTER),
            "/second.html": harness.html_page(SECOND_TITLE, "<p>Second</p>" + KEY_REPORTER),
        })
        if self._testMethodName == "test_focus_starts_in_the_address_box_with_its_text_selected":
            self.pages.hold(harness.START_PAGE_PATH)  # the title would replace the text
        self.window = harness.MainWindow(self.start_program().pid)
        if self._testMethodName != "test_focus_starts_in_the_address_box_with_its_text_selected":
            self.window.wait_for_page(START_TITLE, self.pages.url(harness.START_PAGE_PATH))

    def assert_page_has_the_keyboard(self, key="x"):
        count = self.pages.requested_paths().count(f"/key/{key}")
        interact.key(key)
        self.pages.wait_for_request(f"/key/{key}", count=count + 1)
        self.assertFalse(is_focused(self.window.address_box()))
        self.assertIsNone(self.focused_button())

    def wait_focused(self, accessible, what):
        harness.wait_for(lambda: is_focused(accessible), 10, what)

    def focused_button(self):
        return next((caption for caption in ("Back", "Stop", "Forward", "Refresh", "Go",
                                             "Home", "Add", "Favoritas")
                     if is_focused(self.window.button(caption))), None)

    def wait_button_focused(self, caption):
        harness.wait_for(lambda: self.focused_button() == caption, 10,
                         f"the focus on {caption!r} (it is on {self.focused_button()!r})")

    def open_second_page(self):
        self.window.go_to(self.pages.url("/second.html"))
        self.window.wait_for_page(SECOND_TITLE, self.pages.url("/second.html"))
        harness.wait_for(lambda: self.window.is_enabled("Back"), 10, "Back to be enabled")

    def test_focus_starts_in_the_address_box_with_its_text_selected(self):
        box = self.window.address_box()
        self.wait_focused(box, "the address box to have the focus")
        self.assertIsNone(self.focused_button())
        text = accessibility.fresh(box).get_text_iface()
        length = text.get_character_count()
        selection = text.get_selection(0)
        self.assertEqual((0, length), (selection.start_offset, selection.end_offset))

    def test_f6_goes_from_the_box_to_the_page_then_the_toolbar_and_back_to_the_box(self):
        self.open_second_page()
        box = self.window.address_box()
        self.wait_focused(box, "the address box to keep the focus after Go")
        interact.key("F6")
        self.assert_page_has_the_keyboard()
        interact.key("F6")
        self.wait_button_focused("Back")  # the first button that is enabled
        interact.key("F6")
        self.wait_focused(box, "the address box to have the focus again")
        interact.key("shift+F6")
        self.wait_button_focused("Back")

    def test_arrows_move_along_the_enabled_buttons_and_enter_presses_back(self):
        self.open_second_page()
        interact.key("shift+F6")
        self.wait_button_focused("Back")
        interact.key("Right")
        self.wait_button_focused("Refresh")  # Stop and Forward are disabled
        interact.key("Right")
        self.wait_button_focused("Go")
        interact.key("Left", "Left")
        self.wait_button_focused("Back")
        interact.key("Return")
        self.window.wait_for_page(START_TITLE, self.pages.url(harness.START_PAGE_PATH))
        harness.wait_for(lambda: self.window.is_enabled("Forward"), 10, "Forward enabled")

    def test_space_presses_the_focused_button(self):
        self.open_second_page()
        interact.key("shift+F6")
        self.wait_button_focused("Back")
        interact.key("space")
        self.window.wait_for_page(START_TITLE, self.pages.url(harness.START_PAGE_PATH))
        harness.wait_for(lambda: self.window.is_enabled("Forward"), 10, "Forward enabled")
        # Back, disabled on the first page, hands the focus to the first enabled button.
        self.wait_button_focused("Forward")
        interact.key("space")
        self.window.wait_for_page(SECOND_TITLE, self.pages.url("/second.html"))

    def test_the_focused_button_shows_a_focus_ring(self):
        button = self.window.button("Home")
        x, y, width, height = accessibility.extents(button)
        unfocused = screen.area_rgb(x, y, width, height)
        interact.key("shift+F6")
        self.wait_button_focused("Refresh")
        interact.key("Right", "Right")
        self.wait_button_focused("Home")
        harness.wait_for(lambda: screen.area_rgb(x, y, width, height) != unfocused, 10,
                         "the focused button to look different")

    def test_tab_from_the_box_goes_to_the_page_and_enter_in_the_box_does_not_navigate(self):
        self.window.type_address(self.pages.url("/second.html"))
        interact.key("Return")
        self.window.settle()
        self.assertNotIn("/second.html", self.pages.requested_paths())
        self.assertEqual(START_TITLE, self.window.caption())
        interact.key("Tab")
        self.assert_page_has_the_keyboard()


if __name__ == "__main__":
    unittest.main()
