"""Navigating with the toolbar and the address box, and what the window shows of the page:
its caption, its address box and the enabled state of Back, Forward and Stop."""

import os
import unittest

import harness
from harness import interact, xwindows

START_TITLE = "Start"
PAGES = {
    harness.START_PAGE_PATH: harness.html_page(START_TITLE),
    "/a.html": harness.html_page("Page A"),
    "/two%20words.html": harness.html_page("Two Words"),
    "/b.html": harness.html_page("Page B"),
    "/slow.html": harness.html_page("Slow page"),
    # Two pages with one title; each tells the server whenever it is shown, also when it
    # comes back from the history.
    "/same-1.html": harness.html_page(
        "Same title", "<script>onpageshow = () => fetch('/shown?same-1');</script>"),
    "/same-2.html": harness.html_page(
        "Same title", "<script>onpageshow = () => fetch('/shown?same-2');</script>"),
    "/no-title.html": "<!DOCTYPE html><html><body>No title element</body></html>",
    "/empty-title.html": harness.html_page(""),
}
START_TIMEOUT_S = 30.0
COPY_START_TIMEOUT_S = 30.0


def process_status(pid):
    """(state letter, parent pid) of a process, or None once it is gone."""
    try:
        with open(f"/proc/{pid}/stat", encoding="ascii", errors="replace") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
    except OSError:
        return None
    return fields[0], int(fields[1])


def arguments_of(pid):
    with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
        return cmdline.read().split(b"\0")[:-1]


class NavigationCase(harness.E2ECase):
    """Each case starts the program and waits for its start page."""

    def setUp(self):
        super().setUp()
        self.start_at_start_page(PAGES, START_TITLE, timeout=START_TIMEOUT_S)

    def url(self, path):
        return self.pages.url(path)

    def go_and_wait(self, path, title):
        self.window.go_to(self.url(path))
        self.window.wait_for_page(title, self.url(path))

    def assert_unchanged(self, requests_before, caption, address, back_enabled):
        """After a settle time: no request, the same caption and box, Back as it was, and
        no message on the screen."""
        self.window.settle()
        self.assertEqual(requests_before, self.pages.requested_paths(), "requests")
        self.assertEqual(caption, self.window.caption())
        self.assertEqual(address, self.window.address())
        self.assertEqual(back_enabled, self.window.is_enabled("Back"), "Back")
        self.assertEqual([], self.window.shown_messages())


class GoTest(NavigationCase):
    def test_go_trims_blanks_and_control_characters_around_the_address(self):
        cases = [
            ("blanks", "   {}  "),
            ("tabs", "\t\t{}\t"),
            ("blanks and tabs mixed", " \t {} \t "),
            ("control characters", "\x01\x1f{}\x02\x1b"),
        ]
        targets = [("/a.html", "Page A"), ("/b.html", "Page B")]
        for index, (what, template) in enumerate(cases):
            path, title = targets[index % len(targets)]
            with self.subTest(wrapped_in=what):
                count = self.pages.requested_paths().count(path)
                self.window.go_to(template.format(self.url(path)))
                self.pages.wait_for_request(path, count=count + 1)
                self.window.wait_for_page(title, self.url(path))

    def test_go_keeps_a_blank_inside_the_address_for_the_engine_to_escape(self):
        self.window.go_to(self.url("/two words.html"))
        self.pages.wait_for_request("/two%20words.html")
        self.window.wait_for_page("Two Words", self.url("/two%20words.html"))

    def test_go_with_text_that_is_no_address_changes_nothing(self):
        texts = [
            ("the box's first text", "Search In Google"),
            ("a phrase", "tamlo web browser"),
            ("a bare host name", "example.com"),
            ("host, port and path without scheme", "127.0.0.1:47831/a.html"),
            ("an empty box", ""),
            ("blanks and tabs only", "  \t \t "),
        ]
        for what, text in texts:
            with self.subTest(box_holds=what):
                requests = self.pages.requested_paths()
                self.window.go_to(text)
                self.assert_unchanged(requests, START_TITLE, text, back_enabled=False)

    def test_enter_in_the_address_box_does_not_navigate(self):
        address = self.url("/a.html")
        requests = self.pages.requested_paths()
        self.window.type_address(address)
        interact.key("Return")
        self.assert_unchanged(requests, START_TITLE, address, back_enabled=False)
        # The same text does load with Go.
        self.window.click("Go")
        self.window.wait_for_page("Page A", address)

    def test_about_blank_empties_the_caption_and_the_box(self):
        for spelling in ("about:blank", "About:Blank"):
            with self.subTest(spelling=spelling):
                self.go_and_wait("/a.html", "Page A")
                self.window.go_to(spelling)
                self.window.wait_for_page("", "")


class HistoryTest(NavigationCase):
    BUTTONS = ("Back", "Forward", "Stop")

    def assert_buttons(self, back, forward):
        expected = {"Back": back, "Forward": forward, "Stop": False}
        harness.wait_for(lambda: self.window.enabled_states(self.BUTTONS) == expected, 10,
                         f"the buttons enabled as {expected}")

    def test_back_and_forward_follow_the_history(self):
        start = (harness.START_PAGE_PATH, START_TITLE)
        page_a, page_b = ("/a.html", "Page A"), ("/b.html", "Page B")
        # (what is done, the page then shown, Back enabled, Forward enabled)
        steps = [
            (None, start, False, False),
            (("Go", page_a), page_a, True, False),
            (("Go", page_b), page_b, True, False),
            ("Back", page_a, True, True),
            ("Back", start, False, True),
            ("Back", start, False, True),  # disabled: the click does nothing
            ("Forward", page_a, True, True),
            ("Forward", page_b, True, False),
            ("Forward", page_b, True, False),  # disabled
        ]
        for number, (action, (path, title), back, forward) in enumerate(steps):
            with self.subTest(step=number, action=action):
                if isinstance(action, tuple):
                    self.window.go_to(self.url(action[1][0]))
                elif action:
                    was_enabled = self.window.is_enabled(action)
                    self.window.click(action)
                    if not was_enabled:
                        self.window.settle()
                self.window.wait_for_page(title, self.url(path))
                self.assert_buttons(back, forward)

    def test_stop_stays_disabled_while_a_page_loads(self):
        self.pages.hold("/slow.html")
        self.window.go_to(self.url("/slow.html"))
        self.pages.wait_for_request("/slow.html")
        self.window.settle()
        self.assertFalse(self.window.is_enabled("Stop"), "Stop while the page loads")
        self.pages.release("/slow.html")
        self.window.wait_for_page("Slow page", self.url("/slow.html"))
        self.assertFalse(self.window.is_enabled("Stop"), "Stop once the page has loaded")

    def test_refresh_loads_the_page_again(self):
        self.go_and_wait("/a.html", "Page A")
        self.window.click("Refresh")
        self.pages.wait_for_request("/a.html", count=2)
        self.window.settle()
        self.assertEqual(("Page A", self.url("/a.html")),
                         (self.window.caption(), self.window.address()))
        self.assertEqual(["Back"], [name for name in ("Back", "Forward")
                                    if self.window.is_enabled(name)],
                         "a reload adds no step to the history")


class PageStateTest(NavigationCase):
    def test_same_title_leaves_the_earlier_address_in_the_box(self):
        # Typing an address for Go fills the box by itself, so the move between the two
        # pages of one title is made with Back.
        self.go_and_wait("/same-1.html", "Same title")
        self.window.go_to(self.url("/same-2.html"))
        self.pages.wait_for_request("/shown?same-2")
        self.go_and_wait("/a.html", "Page A")
        self.window.click("Back")
        self.window.wait_for_page("Same title", self.url("/same-2.html"))
        self.window.click("Back")
        self.pages.wait_for_request("/shown?same-1", count=2)
        self.window.settle()
        self.assertEqual(("Same title", self.url("/same-2.html")),
                         (self.window.caption(), self.window.address()))

    def test_empty_title_gives_an_empty_caption(self):
        for path in ("/no-title.html", "/empty-title.html"):
            with self.subTest(page=path):
                self.go_and_wait("/a.html", "Page A")
                self.go_and_wait(path, "")

    def test_title_change_keeps_what_the_user_is_typing(self):
        self.pages.hold("/slow.html")
        self.window.go_to(self.url("/slow.html"))
        self.pages.wait_for_request("/slow.html")
        self.window.type_address("typed while the page loads")
        self.pages.release("/slow.html")
        harness.wait_for(lambda: self.window.caption() == "Slow page", 10, "the new title")
        self.window.settle()
        self.assertEqual("typed while the page loads", self.window.address())


class HomeTest(NavigationCase):
    def start_copy(self):
        """Clicks Home; returns the new copy's pid and main window once its start page
        shows."""
        copies_before = set(self.program.other_copies())
        requests = self.pages.requested_paths().count(harness.START_PAGE_PATH)
        interact.activate(self.window.x_window)
        self.window.click("Home")
        new = harness.wait_for(lambda: set(self.program.other_copies()) - copies_before, 10,
                               "one more process of the program")
        self.assertEqual(1, len(new), new)
        pid = new.pop()
        window = harness.MainWindow(pid, timeout=COPY_START_TIMEOUT_S)
        self.pages.wait_for_request(harness.START_PAGE_PATH, count=requests + 1,
                                    timeout=COPY_START_TIMEOUT_S)
        window.wait_for_page(START_TITLE, self.url(harness.START_PAGE_PATH))
        return pid, window

    def assert_copy_gone(self, pid):
        """The ended copy is not left behind as a zombie of the first program."""
        harness.wait_for(
            lambda: pid not in self.program.other_copies()
            and (process_status(pid) is None or process_status(pid)[1] != self.program.pid),
            10, f"copy {pid} to end and be reaped")

    def assert_still_shows_page_a(self, pid, window):
        self.assertTrue(os.path.exists(f"/proc/{pid}"))
        self.assertNotEqual("Z", process_status(pid)[0])
        self.assertEqual([window.x_window], xwindows.visible_top_levels(pid))
        self.assertEqual(("Page A", self.url("/a.html")), (window.caption(), window.address()))

    def test_home_starts_one_more_copy_and_closing_it_leaves_this_one(self):
        self.go_and_wait("/a.html", "Page A")
        pid, copy = self.start_copy()
        self.window.settle()
        self.assertEqual([pid], self.program.other_copies(), "exactly one more process")
        self.assertEqual([self.program.exe_path.name.encode()],
                         [os.path.basename(arg) for arg in arguments_of(pid)],
                         "started with no arguments")
        self.assertNotEqual(copy.x_window, self.window.x_window)
        self.assertEqual([copy.x_window], xwindows.visible_top_levels(pid))
        # This window stays where it was.
        self.assertEqual(("Page A", self.url("/a.html")),
                         (self.window.caption(), self.window.address()))

        interact.click_close_box(copy.x_window)
        self.assert_copy_gone(pid)
        self.window.settle()
        self.assertTrue(self.program.is_running())
        self.assert_still_shows_page_a(self.program.pid, self.window)

    def test_closing_the_first_window_leaves_the_copy_running(self):
        pid, copy = self.start_copy()
        copy.go_to(self.url("/a.html"))
        copy.wait_for_page("Page A", self.url("/a.html"))
        interact.close_with_keyboard(self.window.x_window)
        self.assertEqual(0, self.program.wait_exit(timeout=15))
        copy.settle()
        self.assert_still_shows_page_a(pid, copy)


if __name__ == "__main__":
    unittest.main()
