"""Start-up and closing, as a person sees them."""

import unittest

import harness
from harness import accessibility, interact, xwindows

# The ways a person closes the main window.
CLOSING_WAYS = [
    ("close box", interact.click_close_box),
    ("Alt+F4", interact.close_with_keyboard),
]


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


if __name__ == "__main__":
    unittest.main()
