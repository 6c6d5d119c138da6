"""The toolbar's Add and Favoritas as a person uses them: what Add leaves in the favourites
file at once, and where a link chosen in the Favoritas window leads."""

import os
import signal
import unittest

import harness
from harness import accessibility, favourites, interact, xwindows
from harness.program import pause

START_TITLE = "Start"
PAGES = {
    harness.START_PAGE_PATH: harness.html_page(START_TITLE),
    "/a.html": harness.html_page("Page A"),
    "/b.html": harness.html_page("Page B"),
}
LINK_A = "http://127.0.0.1:47831/a.html"
LINK_B = "http://127.0.0.1:47831/b.html"
# A list written by hand: an entry whose title paragraph holds a link of its own.
LIST_WITH_LINKS = f"12/18/26: Pages, see {LINK_B} too\n{LINK_A}\n"

# A list made by another editor: a named link, whose shown text is not its address.
NAMED_LINK_TEXT = "Page A here"
NAMED_LINK_RTF = ("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 See "
                  "{\\field{\\*\\fldinst HYPERLINK \"" + LINK_A + "\" \\\\o \"Tip\"}"
                  "{\\fldrslt {\\ul " + NAMED_LINK_TEXT + "}}} first.\\par}")

# Start page titles; Add puts each after the date.
ADD_TITLES = [
    ("plain title", "Start"),
    ("title with non-ASCII characters", "Café – Ünïcode ☕ 😀"),
    ("title with the characters RTF escapes", "a {b} \\ c"),
]

# Links chosen in the Favoritas window: the text clicked, the button, what then loads.
CHOSEN_LINKS = [
    ("address paragraph, left button", LINK_A, 1, "/a.html", "Page A"),
    ("address paragraph, right button", LINK_A, 3, "/a.html", "Page A"),
    ("link in the title paragraph", LINK_B, 1, "/b.html", "Page B"),
]


def entries(dates, title, address, count=1):
    """The paragraphs Add leaves after count additions, for each date it may have seen."""
    return [[f"{date}: {title}", address] * count for date in dates]


class FavouritesCommandsTest(harness.E2ECase):
    def start(self, pages=PAGES, favourites_text=None, wait_for_title=START_TITLE):
        """Serves the pages, starts a fresh copy (with a favourites file when given) and,
        unless wait_for_title is None, waits until the start page is shown. The program and
        pages of an earlier subtest go first."""
        for earlier in (getattr(self, "program", None), getattr(self, "pages", None)):
            if earlier:
                earlier.stop()
        self.pages = self.serve_pages(pages)
        if wait_for_title is None:
            self.pages.hold(harness.START_PAGE_PATH)
        installed = harness.install_copy()
        if favourites_text is not None:
            (installed.parent / harness.FAVOURITES_FILE).write_text(favourites_text,
                                                                    encoding="utf-8")
        program = self.program = self.start_program(installed=installed)
        window = favourites.main_x_window(program)
        if wait_for_title is not None:
            harness.wait_for(lambda: xwindows.caption(window) == wait_for_title, 20,
                             f"the caption {wait_for_title!r}")
            address = accessibility.find(program.application(), "text", "Address")
            harness.wait_for(lambda: accessibility.text(address) == self.pages.url(), 10,
                             "the start page's address in the address box")
        return program, window

    def test_add_writes_the_entry_to_the_file_before_anything_else_happens(self):
        for what, title in ADD_TITLES:
            with self.subTest(what):
                pages = {**PAGES, harness.START_PAGE_PATH: harness.html_page(title)}
                program, _ = self.start(pages, wait_for_title=title)
                dates = {favourites.short_date()}
                favourites.click_toolbar_button(program.application(), favourites.ADD_LABEL)
                os.kill(program.pid, signal.SIGKILL)
                program.wait_exit(timeout=10)
                dates.add(favourites.short_date())
                self.assertIn(favourites.file_paragraphs(program.favourites_path),
                              entries(dates, title, self.pages.url()))

    def test_add_twice_gives_two_identical_entries(self):
        program, _ = self.start()
        dates = {favourites.short_date()}
        application = program.application()
        favourites.click_toolbar_button(application, favourites.ADD_LABEL)
        favourites.click_toolbar_button(application, favourites.ADD_LABEL)
        dates.add(favourites.short_date())
        self.assertIn(favourites.file_paragraphs(program.favourites_path),
                      entries(dates, START_TITLE, self.pages.url(), count=2))

    def test_add_before_the_engine_is_ready_has_no_title_and_the_initial_address(self):
        # The start page's answer is held back, so no page has a title yet.
        program, window = self.start(wait_for_title=None)
        dates = {favourites.short_date()}
        favourites.click_toolbar_button(program.application(), favourites.ADD_LABEL)
        dates.add(favourites.short_date())
        self.assertEqual(harness.MAIN_CAPTION, xwindows.caption(window))
        self.assertIn(favourites.file_paragraphs(program.favourites_path),
                      entries(dates, "", "Search In Google"))

    def test_after_add_the_list_shows_its_start_with_the_caret_there(self):
        # A list longer than the window, last looked at at its end.
        program, _ = self.start(favourites_text="".join(f"line {i}\n" for i in range(300)))
        shown = favourites.open_favourites(program)
        interact.key("ctrl+End")
        harness.wait_for(lambda: not favourites.is_on_screen(shown.list, 0), 10,
                         "the list to show its end")
        shown.close_with_close_box()
        favourites.wait_until_closed(program)
        favourites.click_toolbar_button(program.application(), favourites.ADD_LABEL)
        shown = favourites.open_favourites(program)
        harness.wait_for(lambda: favourites.is_on_screen(shown.list, 0), 10,
                         "the list's first line in view")
        self.assertEqual(0, accessibility.fresh(shown.list).queryText().caretOffset)

    def test_a_link_chosen_in_favoritas_closes_the_window_and_loads(self):
        for what, link, button, path, title in CHOSEN_LINKS:
            with self.subTest(what):
                program, window = self.start(favourites_text=LIST_WITH_LINKS)
                shown = favourites.open_favourites(program)
                favourites.click_text(shown.list, link, button=button)
                favourites.wait_until_closed(program)
                self.pages.wait_for_request(path)
                harness.wait_for(lambda: xwindows.caption(window) == title, 10,
                                 f"the caption {title!r}")

    def test_a_named_link_opens_its_target_and_stays_in_the_file_after_add_and_quit(self):
        program, window = self.start(favourites_text=NAMED_LINK_RTF)
        shown = favourites.open_favourites(program)
        favourites.click_text(shown.list, NAMED_LINK_TEXT)
        favourites.wait_until_closed(program)
        self.pages.wait_for_request("/a.html")
        harness.wait_for(lambda: xwindows.caption(window) == "Page A", 10, "the caption 'Page A'")
        favourites.click_toolbar_button(program.application(), favourites.ADD_LABEL)
        field = f'{{\\field{{\\*\\fldinst HYPERLINK "{LINK_A}" \\\\o "Tip"}}{{\\fldrslt'
        self.assertIn(field, program.favourites_path.read_text(encoding="latin-1"))
        interact.click_close_box(window)
        self.assertEqual(0, program.wait_exit(timeout=15))
        written = program.favourites_path.read_text(encoding="latin-1")
        self.assertIn(field, written)
        self.assertIn(NAMED_LINK_TEXT + "}}", written)
        paragraphs = favourites.file_paragraphs(program.favourites_path)
        self.assertEqual(f"See {NAMED_LINK_TEXT} first.", paragraphs[0])
        self.assertEqual(LINK_A, paragraphs[2])

    def test_favoritas_closed_with_its_close_box_navigates_nowhere(self):
        program, window = self.start(favourites_text=LIST_WITH_LINKS)
        shown = favourites.open_favourites(program)
        shown.close_with_close_box()
        pause(favourites.SETTLE_S)
        self.assertEqual([harness.START_PAGE_PATH], self.pages.requested_paths())
        self.assertEqual(START_TITLE, xwindows.caption(window))
        address = accessibility.find(program.application(), "text", "Address")
        self.assertEqual(self.pages.url(), accessibility.text(address))


if __name__ == "__main__":
    unittest.main()
