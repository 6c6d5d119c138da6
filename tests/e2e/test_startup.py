"""Start-up and closing, as a person sees them."""

import os
import signal
import unittest
from pathlib import Path

import harness
from harness import accessibility, interact, xwindows

# The ways a person closes the main window.
CLOSING_WAYS = [
    ("close box", interact.click_close_box),
    ("Alt+F4", interact.close_with_keyboard),
]

# A list long enough that it is still being read on its thread when the window first shows.
LONG_LIST = "".join(f"12/18/26: Entry {n}\nhttp://127.0.0.1:47831/p{n}.html\n"
                    for n in range(40000))


def terminate(program, _window):
    os.kill(program.pid, signal.SIGTERM)


def close_box(_program, window):
    interact.click_close_box(window)


def alt_f4(_program, window):
    interact.close_with_keyboard(window)


# (the moment of start-up, how the program is closed then, the favourites it starts with:
#  none, LONG_LIST as plain text, or LONG_LIST as the program wrote it at an Add, which it
#  keeps in step and prepares its next write for on a thread of its own after the start)
CLOSES_DURING_START_UP = [
    ("just started", terminate, None),
    ("the window shown", terminate, None),
    ("the first page requested", terminate, None),
    ("the first page requested", close_box, None),
    ("the first page requested", alt_f4, None),
    ("the window shown", alt_f4, "long, plain text"),
    ("the next write prepared", alt_f4, "long, the program's own"),
]


def has_unnamed_file_in(pid, folder):
    """Whether the process holds a file without a name in folder (O_TMPFILE)."""
    fds = Path(f"/proc/{pid}/fd")
    return any(os.readlink(fd).startswith(f"{folder}/") and os.readlink(fd).endswith(
        " (deleted)") for fd in fds.iterdir())


class StartupTest(harness.E2ECase):
    def setUp(self):
        super().setUp()
        # The start page is held back, so the caption shown is the window's own.
        self.pages = self.serve_pages({harness.START_PAGE_PATH: harness.html_page("Start")})
        self.pages.hold(harness.START_PAGE_PATH)

    def assert_one_maximised_main_window(self, program):
        window = program.wait_until_started()
        harness.wait_for(lambda: xwindows.is_maximised(window), 10,
                         "the main window to be maximised")
        application = program.application()
        frame = accessibility.find(application, "frame", harness.MAIN_CAPTION)
        self.assertEqual(harness.MAIN_CAPTION, xwindows.caption(window))
        screen_width, _ = xwindows.screen_size()
        self.assertEqual(screen_width, xwindows.geometry(window)[2])
        self.assertEqual([window], program.visible_top_levels())
        shown_frames = [accessibility.name(top) for top in accessibility.windows(application)
                        if accessibility.is_showing(top)]
        self.assertEqual([harness.MAIN_CAPTION], shown_frames)
        self.assertTrue(accessibility.is_showing(frame))
        return window

    def test_opens_one_maximised_window_and_exits_with_status_0_when_closed(self):
        for way, close in CLOSING_WAYS:
            with self.subTest(closed_with=way):
                program = self.start_program()
                window = self.assert_one_maximised_main_window(program)
                close(window)
                self.assertEqual(0, program.wait_exit(timeout=15))

    def reach(self, program, moment, requests_before):
        """Waits for a moment of the program's start-up; returns its main window, if shown."""
        if moment == "just started":
            return None
        window = program.wait_until_started()
        if moment == "the first page requested":
            self.pages.wait_for_request(harness.START_PAGE_PATH, count=requests_before + 1)
        if moment == "the next write prepared":
            harness.wait_for(lambda: has_unnamed_file_in(program.pid, program.folder), 15,
                             "the next write's first part in a file without a name")
        return window

    def install_with(self, favourites):
        installed = harness.install_copy()
        if favourites:
            (installed.parent / harness.FAVOURITES_FILE).write_text(LONG_LIST)
        if favourites == "long, the program's own":
            writer = self.start_program(installed=installed)
            harness.MainWindow(writer.pid).click("Add")  # the list written as the program's
            harness.wait_for(lambda: (installed.parent / harness.FAVOURITES_FILE)
                             .read_bytes().startswith(b"{\\rtf"), 15, "the list written as RTF")
            terminate(writer, None)
            self.assertEqual(0, writer.wait_exit(timeout=15))
        return installed

    def test_a_close_at_any_moment_of_start_up_ends_the_program_at_once(self):
        # The first page never comes: the close always falls into its load. A signal before
        # the program listens for it ends the program as the system does.
        for moment, close, favourites in CLOSES_DURING_START_UP:
            with self.subTest(moment=moment, close=close.__name__, favourites=favourites):
                installed = self.install_with(favourites)
                requests = self.pages.requested_paths().count(harness.START_PAGE_PATH)
                program = self.start_program(installed=installed)
                close(program, self.reach(program, moment, requests))
                self.assertIn(program.wait_exit(timeout=15), (0, -signal.SIGTERM))

if __name__ == "__main__":
    unittest.main()
