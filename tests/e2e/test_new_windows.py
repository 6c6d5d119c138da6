"""Pages that open windows: a link's target, window.open from a click, window features,
window.close(), pop-ups without a click, a failed load in a new window, and closing the main
window with such windows."""

import socket
import unittest

import harness
from harness import interact, xwindows
from new_window_case import NewWindowCase, page


class OpenTest(NewWindowCase):
    def test_a_link_target_and_a_window_open_click_each_give_one_window(self):
        for path, title in (("/blank-link.html", "Link page"), ("/open-click.html", "Open page")):
            with self.subTest(opener=path):
                self.open_page(path, title)
                opened = self.pages.requested_paths().count("/opener?true")
                self.click_in_page(self.window.x_window)
                popup = self.wait_for_one_new_window("Popup")
                if path == "/open-click.html":
                    self.pages.wait_for_request("/opener?true", count=opened + 1)
                self.assertEqual((title, self.pages.url(path)),
                                 (self.window.caption(), self.window.address()),
                                 "the main window's caption and box")
                self.assertFalse(self.window.is_enabled("Forward"))
                # window.close() of the page closes its window.
                self.click_in_page(popup)
                harness.wait_for(lambda: self.new_windows() == [], 15, "the window to close")
                self.assertTrue(self.program.is_running())

    def test_window_features_give_the_size(self):
        self.open_page("/open-sized.html", "Sized opener")
        self.click_in_page(self.window.x_window)
        popup = self.wait_for_one_new_window("Popup")
        _, _, width, height = xwindows.geometry(popup)
        self.assertEqual((500, 350), (width, height))

    def test_a_window_without_features_gets_a_usable_size_and_the_icon(self):
        self.open_page("/blank-link.html", "Link page")
        self.click_in_page(self.window.x_window)
        popup = self.wait_for_one_new_window("Popup")
        _, _, width, height = xwindows.geometry(popup)
        self.assertGreaterEqual(width, 640)
        self.assertGreaterEqual(height, 480)
        icon = harness.run_tool(["xprop", "-id", str(popup), "_NET_WM_ICON"])
        self.assertIn("_NET_WM_ICON(CARDINAL)", icon)

    def test_window_open_in_a_loop_from_the_load_handler_opens_nothing(self):
        self.open_page("/open-loop.html", "Loop page")
        self.pages.wait_for_request("/loop-done")
        self.window.settle()
        self.assertEqual([], self.new_windows())
        self.assertNotIn("/looped.html", self.pages.requested_paths())

    def test_a_failed_load_in_a_new_window_shows_the_error_page_there(self):
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
        self.pages.set_page("/failing-link.html", page(
            "Failing link", f'<a id="it" href="http://127.0.0.1:{port}/" target="_blank">x</a>'))
        self.open_page("/failing-link.html", "Failing link")
        self.click_in_page(self.window.x_window)
        self.wait_for_one_new_window("127.0.0.1")
        self.assertEqual("Failing link", self.window.caption())

    def test_closing_the_main_window_ends_the_program_and_its_windows(self):
        self.open_page("/blank-link.html", "Link page")
        self.click_in_page(self.window.x_window)
        self.wait_for_one_new_window("Popup")
        interact.click_close_box(self.window.x_window)
        self.assertEqual(0, self.program.wait_exit(30))


if __name__ == "__main__":
    unittest.main()
