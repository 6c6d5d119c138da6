"""Favourites suggested in the address box while the user types: the arrow keys choose one,
Enter puts its address in the box and Go loads it. Text the program puts in the box (the
first "Search In Google", a page's address at each title) suggests nothing."""

import unittest

import harness
from harness import accessibility, favourites, interact

START_TITLE = "Start"
LISBON_PATH = "/lisbon.html"
PORTO_PATH = "/porto.html"
PAGES = {
    harness.START_PAGE_PATH: harness.html_page(START_TITLE, "<p>The start page</p>"),
    LISBON_PATH: harness.html_page("Lisbon", "<p>Trams</p>"),
    PORTO_PATH: harness.html_page("Porto", "<p>Bridges</p>"),
}
LISBON_TITLE = "Holiday pictures of Lisbón"
PORTO_TITLE = "Holiday pictures of Porto"
START_ENTRY_TITLE = "Search In Google, the start page"


def rtf(text):
    return "".join(c if ord(c) < 128 else f"\\u{ord(c)}?" for c in text)


def entry(date, title, address):
    return f"{date}: {rtf(title)}\\par {address}\\par "


class SuggestionsTest(harness.E2ECase):
    def setUp(self):
        super().setUp()
        self.pages = self.serve_pages(PAGES)
        date = favourites.short_date()
        installed = harness.install_copy()
        (installed.parent / harness.FAVOURITES_FILE).write_text(
            "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 "
            + entry(date, START_ENTRY_TITLE, self.pages.url())
            + entry(date, PORTO_TITLE, self.pages.url(PORTO_PATH))
            + entry(date, LISBON_TITLE, self.pages.url(LISBON_PATH)) + "}", encoding="latin-1")
        self.program = self.start_program(installed=installed)
        self.window = harness.MainWindow(self.program.pid)
        self.window.wait_for_page(START_TITLE, self.pages.url())

    def shown_suggestions(self):
        return [accessibility.name(cell) for cell in accessibility.find_all(
            self.window.application, "table cell", None, showing=True)
            if accessibility.name(cell)]

    def wait_for_suggestions(self, titles):
        harness.wait_for(lambda: [t for t in self.shown_suggestions() if t in titles] == titles,
                         10, f"the suggestions {titles!r}")

    def test_down_and_enter_fill_the_box_with_the_address_and_go_loads_it(self):
        self.assertEqual([], self.shown_suggestions())  # the program's texts suggest nothing
        self.window.type_address("PICTURES lisbon")  # case and accents ignored
        self.wait_for_suggestions([LISBON_TITLE])
        self.assertNotIn(PORTO_TITLE, self.shown_suggestions())
        interact.key("Down", "Return")
        lisbon = self.pages.url(LISBON_PATH)
        harness.wait_for(lambda: self.window.address() == lisbon, 10, "the chosen address")
        self.assertEqual(0, len([r for r in self.pages.requests if r.path == LISBON_PATH]))
        self.window.click("Go")
        self.pages.wait_for_request(LISBON_PATH)
        self.window.wait_for_page("Lisbon", lisbon)

    def test_a_click_on_a_suggestion_fills_the_box_and_a_click_on_go_while_the_list_shows_loads(self):
        self.window.type_address("lisb")
        self.wait_for_suggestions([LISBON_TITLE])
        cell = accessibility.find(self.window.application, "table cell", LISBON_TITLE)
        interact.click_at(*accessibility.centre(cell))
        lisbon = self.pages.url(LISBON_PATH)
        harness.wait_for(lambda: self.window.address() == lisbon, 10, "the clicked address")
        harness.wait_for(lambda: not self.shown_suggestions(), 10, "the suggestions closed")

        porto = self.pages.url(PORTO_PATH)
        self.window.type_address(porto)
        self.wait_for_suggestions([PORTO_TITLE])
        self.window.click("Go")  # once: the list takes no click away from the window
        self.pages.wait_for_request(PORTO_PATH)
        self.window.wait_for_page("Porto", porto)
        self.assertEqual([], self.shown_suggestions())
        self.assertEqual(0, len([r for r in self.pages.requests if r.path == LISBON_PATH]))

    def test_words_in_any_order_suggest_every_entry_that_holds_them(self):
        self.window.type_address("holiday")
        self.wait_for_suggestions([PORTO_TITLE, LISBON_TITLE])
        interact.type_text(" porto")
        harness.wait_for(lambda: LISBON_TITLE not in self.shown_suggestions(), 10,
                         "Lisbon no longer suggested")
        self.wait_for_suggestions([PORTO_TITLE])

    def test_an_entry_added_is_suggested_at_the_next_key(self):
        porto = self.pages.url(PORTO_PATH)
        self.window.type_address(porto)
        # Every entry's address starts so; Escape closes the list.
        self.wait_for_suggestions([PORTO_TITLE])
        interact.key("Escape")
        harness.wait_for(lambda: not self.shown_suggestions(), 10, "the suggestions closed")
        self.window.click("Go")
        self.window.wait_for_page("Porto", porto)
        favourites.click_toolbar_button(self.window.application, favourites.ADD_LABEL)
        harness.wait_for(lambda: any(porto in line for line in favourites.file_paragraphs(
            self.program.exe_path.parent / harness.FAVOURITES_FILE)[-1:]), 10, "the entry added")
        self.window.type_address("port")
        self.wait_for_suggestions([PORTO_TITLE, "Porto"])


if __name__ == "__main__":
    unittest.main()
