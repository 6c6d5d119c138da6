"""The address box while the user types into it, and the keys that bring the focus to it.
A page whose title keeps changing (a ticker, an unread count) updates the caption but
leaves an address the user is typing alone; once the focus leaves the box, the box follows
the page again."""

import re
import unittest

import harness
from gi.repository import Atspi
from harness import accessibility, interact

START_TITLE = "Start"
TICKER_PATH = "/ticker.html"
# Its title changes every 300 ms; the first one comes at once.
TICKER = ("<!DOCTYPE html><html><head><title>Tick 0</title></head><body>"
          "<p>Ticking</p><script>let n = 0;"
          "setInterval(() => { document.title = 'Tick ' + (++n); }, 300);</script>"
          "</body></html>")
PAGES = {
    harness.START_PAGE_PATH: harness.html_page(START_TITLE, "<p>The start page</p>"),
    TICKER_PATH: TICKER,
}
TYPED = "http://127.0.0.1:47831/typed-slowly"


def tick(caption):
    found = re.fullmatch(r"Tick (\d+)", caption)
    return int(found.group(1)) if found else None


class AddressBoxCase(harness.E2ECase):
    def setUp(self):
        super().setUp()
        self.start_at_start_page(PAGES, START_TITLE)

    def box(self):
        return self.window.address_box()

    def caret(self):
        return Atspi.Text.get_caret_offset(accessibility.fresh(self.box()))

    def selection(self):
        box = accessibility.fresh(self.box())
        if Atspi.Text.get_n_selections(box) == 0:
            return None
        selected = Atspi.Text.get_selection(box, 0)
        return selected.start_offset, selected.end_offset

    def box_is_focused(self):
        return "focused" in accessibility.states(self.box())

    def click_page(self):
        x, y, width, height = accessibility.extents(self.box())
        interact.click_at(x + width // 2, y + height + 200)

    def open_ticker(self):
        self.window.go_to(self.pages.url(TICKER_PATH))
        harness.wait_for(lambda: tick(self.window.caption()) is not None, 10, "the ticker page")
        harness.wait_for(lambda: self.window.address() == self.pages.url(TICKER_PATH), 10,
                         "the ticker's address in the box")


class TypingTest(AddressBoxCase):
    def test_a_ticking_title_leaves_the_typed_text_and_the_caret_until_the_focus_leaves(self):
        self.open_ticker()
        self.window.type_address("")  # the box emptied by the user, the focus in it
        first = tick(self.window.caption())
        interact.type_text(TYPED, delay_ms=60)  # some two seconds: several titles go by
        harness.wait_for(lambda: (tick(self.window.caption()) or 0) >= first + 3, 10,
                         "the title to tick on while typing")
        self.assertEqual(TYPED, self.window.address())
        self.assertEqual(len(TYPED), self.caret())
        # The caret stayed where the keys put it: more keys go where the user expects.
        interact.key("Home")
        interact.type_text("X")
        now = tick(self.window.caption())
        harness.wait_for(lambda: tick(self.window.caption()) >= now + 2, 10, "two more titles")
        self.assertEqual("X" + TYPED, self.window.address())
        self.assertEqual(1, self.caret())

        self.click_page()  # the edit ends
        harness.wait_for(lambda: self.window.address() == self.pages.url(TICKER_PATH), 10,
                         "the box to follow the page again")

    def test_after_go_the_box_follows_the_titles_of_the_page_it_loaded(self):
        self.open_ticker()
        self.window.type_address(self.pages.url(TICKER_PATH) + "?again")
        self.window.click("Go")
        self.pages.wait_for_request(TICKER_PATH + "?again")
        harness.wait_for(lambda: self.window.address() == self.pages.url(TICKER_PATH)
                         + "?again", 10, "the loaded page's address")
        self.assertTrue(self.box_is_focused(), "Go leaves the focus where it was")
        # The title ticks on: the box is the page's again, not the user's.
        now = tick(self.window.caption())
        harness.wait_for(lambda: tick(self.window.caption()) >= now + 2, 10, "two more titles")
        self.assertEqual(self.pages.url(TICKER_PATH) + "?again", self.window.address())


class KeysTest(AddressBoxCase):
    def test_ctrl_l_and_alt_d_from_the_page_focus_the_box_with_its_text_selected(self):
        address = self.pages.url(harness.START_PAGE_PATH)
        for keys in ("ctrl+l", "alt+d"):
            with self.subTest(keys=keys):
                self.click_page()
                harness.wait_for(lambda: not self.box_is_focused(), 10, "the focus in the page")
                interact.key(keys)
                harness.wait_for(self.box_is_focused, 10, "the focus in the address box")
                harness.wait_for(lambda: self.selection() == (0, len(address)), 10,
                                 "the whole address selected")
        # Typed keys replace the selection; Enter still does not navigate.
        requests = len(self.pages.requested_paths())
        interact.type_text("typed over")
        interact.key("Return")
        self.window.settle()
        self.assertEqual("typed over", self.window.address())
        self.assertEqual(requests, len(self.pages.requested_paths()))


if __name__ == "__main__":
    unittest.main()
