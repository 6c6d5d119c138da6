"""The address of the link under the pointer, or with the keyboard focus, shown at the bottom
of the page, out of the pointer's way."""

import unittest

import harness
from harness import accessibility, interact

START_TITLE = "Links"
LONG_PATH = "/" + "long-segment/" * 30 + "end.html"
START_PAGE = harness.html_page(
    START_TITLE,
    "<style>body{margin:0}a{position:absolute;display:block;width:300px;height:60px;"
    "background:#cde}#short{left:0;top:0}#long{left:0;top:100px}"
    "#low{left:0;bottom:0}</style>"
    '<a id="short" href="/short.html">short</a>'
    f'<a id="long" href="{LONG_PATH}">long</a>'
    '<a id="low" href="/low.html">low</a>')


class LinkAddressTest(harness.E2ECase):
    def setUp(self):
        super().setUp()
        self.start_at_start_page({harness.START_PAGE_PATH: START_PAGE}, START_TITLE)
        self.app = self.window.application
        self.pane = accessibility.find(self.app, None, "Web page")
        self.left, self.top, self.width, self.height = accessibility.extents(self.pane)

    def shown_address(self):
        boxes = accessibility.find_all(self.app, "label", "Link address", showing=True)
        return accessibility.text(boxes[0]) if boxes else None

    def wait_for_address(self, expected, what):
        return harness.wait_for(lambda: self.shown_address() == expected or None, 10, what)

    def box(self):
        return accessibility.find(self.app, "label", "Link address")

    def test_the_pointer_over_a_link_shows_its_address_until_it_leaves(self):
        interact.move_pointer(self.left + 150, self.top + 30)
        self.wait_for_address(self.pages.url("/short.html"), "the short link's address")
        x, y, width, height = accessibility.extents(self.box())
        self.assertEqual(self.left, x, "at the left")
        self.assertEqual(self.top + self.height, y + height, "at the bottom")
        interact.move_pointer(self.left + 150, self.top + 130)
        self.wait_for_address(self.pages.url(LONG_PATH), "the long link's address")
        _, _, long_width, _ = accessibility.extents(self.box())
        self.assertLess(long_width, self.width * 3 // 4, "a long address is shortened")
        interact.move_pointer(self.left + 600, self.top + 300)
        self.wait_for_address(None, "the box to go with the pointer off the links")

    def test_the_box_moves_right_while_the_pointer_is_in_its_place(self):
        interact.move_pointer(self.left + 20, self.top + self.height - 5)
        self.wait_for_address(self.pages.url("/low.html"), "the low link's address")
        harness.wait_for(lambda: accessibility.extents(self.box())[0] > self.left + self.width // 2,
                         10, "the box to move to the right")
        x, _, width, _ = accessibility.extents(self.box())
        self.assertEqual(self.left + self.width, x + width)
        interact.move_pointer(self.left + 150, self.top + 30)
        harness.wait_for(lambda: accessibility.extents(self.box())[0] == self.left, 10,
                         "the box back at the left")

    def test_a_link_with_the_keyboard_focus_shows_its_address(self):
        interact.move_pointer(self.left + 600, self.top + 300)
        interact.click_at(self.left + 600, self.top + 300)
        interact.key("Tab")
        self.wait_for_address(self.pages.url("/short.html"), "the focused link's address")
        interact.key("Tab")
        self.wait_for_address(self.pages.url(LONG_PATH), "the next link's address")


if __name__ == "__main__":
    unittest.main()
