"""Dialogs of page scripts cannot trap the user: Go, Back, Refresh and a favourite's link
navigate while a dialog shows, and from the third dialog of a page a bar offers to stop
that page's dialogs."""

import unittest

import harness
from harness import accessibility, favourites, interact

START_TITLE = "Start"
STOP_BUTTON = "Stop This Page's Dialogs"
PAGES = {
    harness.START_PAGE_PATH: harness.html_page(START_TITLE),
    # Tells the server whenever it is shown, also from the history.
    "/a.html": harness.html_page("Page A", "<script>onpageshow = () => fetch('/shown-a');"
                                 "</script>"),
    # Dialogs without end, the next as soon as one is answered.
    "/alert-loop.html": harness.html_page(
        "Alert loop", "<script>onload = () => { fetch('/looping'); "
        "for (;;) alert('again'); };</script>"),
    # One dialog, reported once answered.
    "/one-alert.html": harness.html_page(
        "One alert", "<script>onload = () => { alert('once'); fetch('/answered-once'); };"
        "</script>"),
    # One dialog after another, each reported once answered.
    "/alert-timer.html": harness.html_page(
        "Alert timer", "<script>let n = 0; setInterval(() => { alert('number ' + n); "
        "fetch('/answered?' + n++); }, 20);</script>"),
}


class ScriptDialogCase(harness.E2ECase):
    def setUp(self):
        super().setUp()
        self.start_at_start_page(PAGES, START_TITLE)
        # Found before any dialog shows: while one does, the page's own accessible objects
        # answer no queries, so nothing below walks into them.
        for caption in ("Back", "Forward", "Refresh", "Go"):
            self.window.button(caption)
        self.pane = accessibility.find(self.window.application, None, "Web page")
        frame = accessibility.children(self.pane)[0]
        self.bars = accessibility.children(frame)[-1]

    def start_loading(self, path, signal):
        """Goes to a page whose script keeps it from ever reporting its title."""
        count = self.pages.requested_paths().count(signal)
        self.window.go_to(self.pages.url(path))
        self.pages.wait_for_request(signal, count=count + 1)

    def open_page(self, path, title):
        self.window.go_to(self.pages.url(path))
        self.window.wait_for_page(title, self.pages.url(path), 20)

    def answered(self):
        return [path for path in self.pages.requested_paths() if path.startswith("/answered")]

    def stop_button_shown(self):
        return accessibility.find_all(self.bars, "push button", STOP_BUTTON, showing=True)

    def answer_dialogs_until_the_offer_shows(self):
        """Answers the page's dialogs with the keyboard, as a person would, until the bar
        offers to stop them."""
        def answer():
            interact.click_at(*accessibility.centre(self.pane))
            interact.key("Return")
            return self.stop_button_shown()

        return harness.wait_for(answer, 30, "the offer to stop the page's dialogs")[0]


class NavigateWhileDialogTest(ScriptDialogCase):
    def test_go_reaches_the_typed_address_with_an_alert_loop_showing(self):
        self.start_loading("/alert-loop.html", "/looping")
        self.window.settle()
        self.open_page("/a.html", "Page A")
        self.assertTrue(self.program.is_running())

    def test_go_after_a_dialog_was_answered_navigates_as_usual(self):
        self.start_loading("/one-alert.html", "/one-alert.html")
        harness.wait_for(self.answer_a_dialog_is_answered, 30, "the dialog to be answered")
        self.window.wait_for_page("One alert", self.pages.url("/one-alert.html"), 20)
        self.open_page("/a.html", "Page A")
        self.window.click("Back")
        self.window.wait_for_page("One alert", self.pages.url("/one-alert.html"), 20)
        self.assertTrue(self.program.is_running())

    def answer_a_dialog_is_answered(self):
        interact.click_at(*accessibility.centre(self.pane))
        interact.key("Return")
        return "/answered-once" in self.pages.requested_paths()

    def test_back_and_refresh_go_ahead_with_a_dialog_showing(self):
        # The looping page may never get to report its title, so the caption can stay
        # "Page A" throughout (and then the box keeps the earlier address): each move is
        # seen in the pages the server is asked for.
        self.open_page("/a.html", "Page A")
        self.pages.wait_for_request("/shown-a")
        self.start_loading("/alert-loop.html", "/looping")
        self.window.click("Refresh")
        self.pages.wait_for_request("/looping", count=2)
        self.window.click("Back")
        self.pages.wait_for_request("/shown-a", count=2, timeout=20)
        self.window.click("Forward")
        self.pages.wait_for_request("/looping", count=3, timeout=20)
        self.window.click("Back")
        self.pages.wait_for_request("/shown-a", count=3, timeout=20)
        harness.wait_for(lambda: self.window.caption() == "Page A", 10, "the caption Page A")


class FavouriteWhileDialogTest(ScriptDialogCase):
    def start_program(self, **options):
        # A favourites list with one address, beside a copy of the program made for it.
        installed = harness.install_copy()
        (installed.parent / harness.FAVOURITES_FILE).write_text(
            "12/18/26: Page A\nhttp://127.0.0.1:47831/a.html\n")
        return super().start_program(installed=installed, **options)

    def test_a_link_chosen_in_favoritas_loads_with_a_dialog_showing(self):
        button = favourites.toolbar_button(self.window.application, favourites.FAVORITAS_LABEL)
        self.start_loading("/alert-loop.html", "/looping")
        interact.click_at(*accessibility.centre(button))
        # Looked for in the Favoritas window alone: the page answers no queries meanwhile.
        window = self.program.window(favourites.FAVOURITES_CAPTION)
        shown = accessibility.find(window, "text", favourites.LIST_NAME)
        favourites.click_text(shown, "http://127.0.0.1:47831/a.html")
        # Each step seen on its own: a click the link did not get leaves the window open, a
        # navigation that did not start asks the server nothing.
        favourites.wait_until_closed(self.program)
        self.pages.wait_for_request("/a.html", timeout=20)
        self.window.wait_for_page("Page A", self.pages.url("/a.html"), 20)


class StopDialogsTest(ScriptDialogCase):
    def test_the_third_dialog_offers_to_stop_them_until_the_page_is_left(self):
        self.start_loading("/alert-timer.html", "/alert-timer.html")
        button = self.answer_dialogs_until_the_offer_shows()
        self.assertGreaterEqual(len(self.answered()), 2, "two dialogs answered before the offer")
        interact.click_at(*accessibility.centre(button))
        # The page's dialogs are answered at once now: its timer runs on by itself.
        count = len(self.answered())
        harness.wait_for(lambda: len(self.answered()) >= count + 20, 20,
                         "the page's dialogs to be answered without showing")
        harness.wait_for(lambda: not self.stop_button_shown(), 10, "the offer to go")
        # Loaded again, the page shows its dialogs again.
        self.window.click("Refresh")
        self.pages.wait_for_request("/alert-timer.html", count=2)
        self.window.settle()
        count = len(self.answered())
        self.window.settle()
        self.assertEqual(count, len(self.answered()), "a dialog waits for an answer again")


if __name__ == "__main__":
    unittest.main()
