"""Titles of any size: the caption and Add's favourites entry take the first 1,023
characters of a page's title and an ellipsis, cut between two characters; a page setting
huge titles as fast as it can never costs the address box a typed key."""

import unittest

import harness
from harness import favourites

START_TITLE = "Start"
MIB = 1 << 20
# A three-byte character lies across the cut.
HEAD = "a" * 1020 + "\u20ac" * 10
SHOWN = "a" * 1020 + "\u20ac" * 3 + "\u2026"
TYPED_PATH = "/a.html?typed-while-the-page-sets-titles=" + "0123456789" * 4


def scripted(script):
    return harness.html_page("", f"<script>{script}</script>")


PAGES = {
    harness.START_PAGE_PATH: harness.html_page(START_TITLE),
    "/a.html": harness.html_page("Page A"),
    "/huge.html": scripted(f"document.title = '{HEAD}' + 'b'.repeat({MIB});"),
    # Every title differs from the one before only past the characters shown; after the
    # hundredth the page tells the server it is under way.
    "/ticking.html": scripted(
        f"const big = '{HEAD}' + 'b'.repeat({MIB}); let n = 0;"
        "(function tick() { document.title = big + n; if (++n === 100) fetch('/ticking');"
        " setTimeout(tick, 0); })();"),
}


class HugeTitleTest(harness.E2ECase):
    def setUp(self):
        super().setUp()
        self.start_at_start_page(PAGES, START_TITLE)

    def test_a_megabyte_title_gives_the_shown_caption_and_favourites_entry(self):
        address = self.pages.url("/huge.html")
        self.window.go_to(address)
        self.window.wait_for_page(SHOWN, address)
        dates = {favourites.short_date()}
        favourites.click_toolbar_button(self.program.application(), favourites.ADD_LABEL)
        dates.add(favourites.short_date())
        harness.wait_for(lambda: self.program.favourites_path.exists(), 10,
                         "the favourites file")
        self.assertIn(favourites.file_paragraphs(self.program.favourites_path),
                      [[f"{date}: {SHOWN}", address] for date in dates])

    def test_text_typed_while_a_page_sets_huge_titles_arrives_whole(self):
        address = self.pages.url("/ticking.html")
        self.window.go_to(address)
        self.window.wait_for_page(SHOWN, address)
        self.pages.wait_for_request("/ticking")
        typed = self.pages.url(TYPED_PATH)
        self.window.type_address(typed)  # waits until the box holds the whole text
        self.window.click("Go")
        self.window.wait_for_page("Page A", typed)


if __name__ == "__main__":
    unittest.main()
