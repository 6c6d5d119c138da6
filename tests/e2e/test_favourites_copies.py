"""Two copies of the program on one favourites file, as Home makes them: each copy's Add is
kept whichever adds first and whichever closes first, read back from the file on disk."""

import glob

import harness
from harness import accessibility, dialogs, favourites, interact

START_TITLE = "Start"
PAGES = {
    harness.START_PAGE_PATH: harness.html_page(START_TITLE),
    "/a.html": harness.html_page("Page A"),
    "/b.html": harness.html_page("Page B"),
}
COPY_START_TIMEOUT_S = 30.0

# Which copy adds first and which closes first: "first" is the copy started by hand, "second"
# the one its Home button started.
ORDERS = [(adds, closes) for adds in (("first", "second"), ("second", "first"))
          for closes in (("first", "second"), ("second", "first"))]


class FavouritesCopiesTest(harness.E2ECase):
    def start_two_copies(self):
        """The first copy at page A and the second, started by Home, at page B."""
        for earlier in (getattr(self, "program", None), getattr(self, "pages", None)):
            if earlier:
                earlier.stop()
        self.start_at_start_page(PAGES, START_TITLE)
        first = self.window
        first.go_to(self.pages.url("/a.html"))
        first.wait_for_page("Page A", self.pages.url("/a.html"))
        interact.activate(first.x_window)
        first.click("Home")
        pids = harness.wait_for(lambda: self.program.other_copies(), COPY_START_TIMEOUT_S,
                                "the copy Home starts")
        second = harness.MainWindow(pids[0], timeout=COPY_START_TIMEOUT_S)
        second.wait_for_page(START_TITLE, self.pages.url(harness.START_PAGE_PATH),
                             timeout=COPY_START_TIMEOUT_S)
        second.go_to(self.pages.url("/b.html"))
        second.wait_for_page("Page B", self.pages.url("/b.html"))
        return {"first": first, "second": second}

    def add(self, window):
        interact.activate(window.x_window)
        favourites.click_toolbar_button(window.application, favourites.ADD_LABEL)

    def close(self, window):
        interact.close_with_keyboard(window.x_window)
        if window.pid == self.program.pid:
            self.program.wait_exit(timeout=20)
        else:
            harness.wait_for(lambda: window.pid not in self.program.other_copies(), 20,
                             f"the copy {window.pid} to end")

    def test_each_copys_add_is_kept_whatever_the_order(self):
        for adds, closes in ORDERS:
            with self.subTest(adds=adds, closes=closes):
                windows = self.start_two_copies()
                dates = {favourites.short_date()}
                for name in adds:
                    self.add(windows[name])
                for window in windows.values():
                    self.assertEqual([], window.shown_messages())
                for name in closes:
                    self.close(windows[name])
                dates.add(favourites.short_date())
                entry = {"first": ("Page A", self.pages.url("/a.html")),
                         "second": ("Page B", self.pages.url("/b.html"))}
                expected = [[paragraph for name in adds
                             for paragraph in (f"{date}: {entry[name][0]}", entry[name][1])]
                            for date in dates]
                self.assertIn(favourites.file_paragraphs(self.program.favourites_path),
                              expected)

    def test_a_list_edited_here_replaces_the_file_and_keeps_the_other_copys_version(self):
        windows = self.start_two_copies()
        interact.activate(windows["first"].x_window)  # the second copy's window is above it
        window = favourites.open_favourites(self.program)
        interact.click_at(*accessibility.centre(window.list))
        interact.type_text("Typed here")
        interact.key("Home")  # typing before text is an edit; after the end it would be an Add
        interact.type_text("Edited: ")
        harness.wait_for(lambda: "Edited: Typed here" in window.text(), 10,
                         "the typed text in the list")
        window.close_with_close_box()
        self.add(windows["second"])
        theirs = self.program.favourites_path.read_bytes()

        interact.close_with_keyboard(windows["first"].x_window)
        box = dialogs.press_ok(self.program)
        self.assertEqual(0, self.program.wait_exit(timeout=20), "one box, then the exit")
        kept = glob.glob(f"{self.program.favourites_path}.replaced-*.rtf")
        self.assertEqual(1, len(kept), kept)
        self.assertIn(f'"{self.program.favourites_path}"', box.message)
        self.assertIn(f'"{kept[0]}"', box.message)
        with open(kept[0], "rb") as replaced:
            self.assertEqual(theirs, replaced.read())
        self.assertEqual(["Edited: Typed here"],
                         favourites.file_paragraphs(self.program.favourites_path))

        self.close(windows["second"])  # it changed nothing since its Add: it writes nothing
        self.assertEqual(["Edited: Typed here"],
                         favourites.file_paragraphs(self.program.favourites_path))

    def test_a_line_typed_after_the_end_goes_after_what_the_other_copy_added(self):
        windows = self.start_two_copies()
        interact.activate(windows["first"].x_window)
        window = favourites.open_favourites(self.program)
        interact.click_at(*accessibility.centre(window.list))
        interact.key("ctrl+End")
        interact.type_text("Typed here")
        harness.wait_for(lambda: "Typed here" in window.text(), 10, "the typed text in the list")
        window.close_with_close_box()
        dates = {favourites.short_date()}
        self.add(windows["second"])
        dates.add(favourites.short_date())

        interact.close_with_keyboard(windows["first"].x_window)
        self.assertEqual(0, self.program.wait_exit(timeout=20), "no box, the exit")
        self.assertEqual([], glob.glob(f"{self.program.favourites_path}.replaced-*.rtf"))
        self.assertIn(favourites.file_paragraphs(self.program.favourites_path),
                      [[f"{date}: Page B", self.pages.url("/b.html"), "Typed here"]
                       for date in dates])
        self.close(windows["second"])


if __name__ == "__main__":
    import unittest
    unittest.main()
