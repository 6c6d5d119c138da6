"""Start-up with a favourites file that cannot be read: the error box comes before the main
window, and after OK the browser opens as usual and leaves the file as it was."""

import os
import shutil
import unittest

import harness
from harness import dialogs, favourites, interact, xwindows


class UnreadableFavouritesTest(harness.E2ECase):
    def test_the_error_box_comes_first_then_the_window_opens_and_the_file_is_kept(self):
        self.serve_pages({harness.START_PAGE_PATH: harness.html_page("Start")})
        user = harness.unprivileged_user()
        installed = harness.install_copy_for(user, writable=False)
        self.addCleanup(shutil.rmtree, installed.parent, ignore_errors=True)
        path = installed.parent / harness.FAVOURITES_FILE
        path.write_bytes(b"Kept line\n")
        path.chmod(0o000)

        seen = harness.run_as(user, __file__, "start_with_an_unreadable_file", str(installed),
                              artifacts=self.artifacts)

        caption, message = seen["error box at start"]
        self.assertEqual(harness.MAIN_CAPTION, caption)
        self.assertIn(str(path), message)
        self.assertIn(os.strerror(13), message)  # EACCES
        self.assertEqual([], seen["normal windows shown with the box"])
        self.assertTrue(seen["maximised after OK"])
        self.assertEqual("RichEditURL1", seen["list"].strip())
        self.assertEqual(0, seen["exit status"])
        self.assertEqual(b"Kept line\n", path.read_bytes())


def start_with_an_unreadable_file(installed):
    """As the unprivileged user: answer the start-up box, look at the window and the list,
    then quit, answering the box of the write that fails at shutdown."""
    program = harness.Program(installed=installed,
                              log_path=harness.artifacts_root() / "program-1.log").start()
    seen = {}
    box = dialogs.wait_for_error_box(program)
    seen["normal windows shown with the box"] = [
        xwindows.caption(window) for window in program.visible_top_levels()
        if "DIALOG" not in xwindows.window_types(window)]
    box = dialogs.press_ok(program)
    seen["error box at start"] = [box.caption, box.message]
    main_window = favourites.main_x_window(program)
    harness.wait_for(lambda: xwindows.is_maximised(main_window), 10, "a maximised main window")
    seen["maximised after OK"] = True
    window = favourites.open_favourites(program)
    seen["list"] = window.text()
    window.close_with_close_box()
    interact.click_close_box(main_window)
    dialogs.press_ok(program)
    seen["exit status"] = program.wait_exit(timeout=15)
    return seen


if __name__ == "__main__":
    unittest.main()
