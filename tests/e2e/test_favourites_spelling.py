"""Spelling suggestions in the favourites list: the context menu over a misspelt word, opened
with the pointer or the menu key, offers Spelling Suggestions; the suggestions come into it
and the one chosen replaces the word in the list and in the file."""

import unittest

import harness
from gi.repository import Atspi
from harness import accessibility, favourites, interact

LINK = "http://127.0.0.1:47831/a.html"
LIST_RTF = ("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs24 "
            "Thiss list of pagges\\par " + LINK + "\\par}")
SUGGESTIONS = "Spelling Suggestions…"


class FavouritesSpellingTest(harness.E2ECase):
    def setUp(self):
        super().setUp()
        self.pages = self.serve_pages({harness.START_PAGE_PATH: harness.html_page("Start")})
        installed = harness.install_copy()
        self.file = installed.parent / harness.FAVOURITES_FILE
        self.file.write_text(LIST_RTF, encoding="latin-1")
        self.program = self.start_program(installed=installed)
        favourites.main_x_window(self.program)
        self.shown = favourites.open_favourites(self.program)
        harness.wait_for(lambda: LINK in self.shown.text(), 10, "the list's text")
        self.application = self.program.application()

    def open_menu_with_pointer(self, word):
        favourites.click_text(self.shown.list, word, button=3)

    def open_menu_with_key(self, word):
        start = self.shown.text().index(word)
        interact.click_at(*favourites.character_centre(self.shown.list, start + 1))
        harness.wait_for(lambda: Atspi.Text.get_caret_offset(
            accessibility.fresh(self.shown.list)) == start + 1, 10, f"the caret in {word!r}")
        interact.key("shift+F10")

    def suggestions_entry(self, open_menu, word):
        """The menu's Spelling Suggestions entry (to AT-SPI a menu of its own) over word: the
        checker marks the word a moment after the list is shown, so the menu is opened again
        until it has one."""
        def offered():
            open_menu(word)
            accessibility.find(self.application, "menu item", "Cut", timeout=5)
            entry = accessibility.find_all(self.application, "menu", SUGGESTIONS,
                                           showing=True)
            if not entry:
                interact.key("Escape")
            return entry[0] if entry else None
        return harness.wait_for(offered, 60, f"{SUGGESTIONS} over {word!r}", interval=0.5)

    @staticmethod
    def placed_centre(item):
        """The centre of a menu item put into a menu on the screen: the menu is laid out and
        placed again after it, so its place is taken once two reads agree."""
        last = [None]

        def placed():
            now = accessibility.extents(item)
            settled = now == last[0] and now[2] > 1 and now[3] > 1
            last[0] = now
            return settled
        harness.wait_for(placed, 10, f"{accessibility.name(item)!r} in its place", interval=0.2)
        return accessibility.centre(item)

    def test_a_suggestion_chosen_replaces_the_word(self):
        for way, open_menu, word, suggestion, after in (
                ("pointer", self.open_menu_with_pointer, "Thiss", "This", "This list of pagges"),
                ("menu key", self.open_menu_with_key, "pagges", "pages", "This list of pages")):
            with self.subTest(opened_with=way):
                entry = self.suggestions_entry(open_menu, word)
                interact.click_at(*accessibility.centre(entry))
                chosen = accessibility.find(self.application, "menu item", suggestion)
                interact.click_at(*self.placed_centre(chosen))
                harness.wait_for(lambda: self.shown.text().startswith(after), 10,
                                 f"the list to read {after!r}")
        self.shown.close_with_close_box()
        interact.click_close_box(favourites.main_x_window(self.program))
        self.assertEqual(0, self.program.wait_exit(timeout=15))
        self.assertEqual(["This list of pages", LINK], favourites.file_paragraphs(self.file))


if __name__ == "__main__":
    unittest.main()
