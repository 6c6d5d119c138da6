"""A profile the engine cannot use is a message, never a crash: each folder the program or the
engine's web-process sandbox uses, made unusable in its own way, gives one line on standard
error naming the path and why, and a session that browses as usual in memory."""

import shutil
import tempfile
import unittest
from pathlib import Path

import harness

START_TITLE = "Start"
PAGES = {harness.START_PAGE_PATH: harness.html_page(START_TITLE),
         "/check.html": harness.html_page("Check")}
PROFILE = "tamlo-web-browser"


def a_file(path):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text("a file where a folder would go\n")


def a_link_to_nothing(path):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.symlink_to(path.parent / "nothing-here")


# (what, the path made unusable below HOME, how, the start of the message, the reason)
CASES = [
    ("the data folder a file", ".local/share", a_file, "the folder", "Not a directory"),
    ("the config folder a file", ".config", a_file, "the folder", "Not a directory"),
    ("the cache folder a file", ".cache", a_file, "the folder", "Not a directory"),
    ("the data folder a link to nothing", ".local/share", a_link_to_nothing, "the folder",
     "No such file or directory"),
    ("the cache folder a link to nothing", ".cache", a_link_to_nothing, "the folder",
     "No such file or directory"),
    ("the profile folder a file", f".local/share/{PROFILE}", a_file, "the profile folder",
     "Not a directory"),
    ("the profile's media keys folder a file", f".local/share/{PROFILE}/mediakeys", a_file,
     "the profile folder", "Not a directory"),
    ("the profile's cache folder a link to nothing", f".cache/{PROFILE}", a_link_to_nothing,
     "the profile folder", "Not a directory"),
]


class UnusableProfileTest(harness.E2ECase):
    def environment(self, home):
        return {"HOME": str(home), "XDG_DATA_HOME": str(home / ".local/share"),
                "XDG_CACHE_HOME": str(home / ".cache"),
                "XDG_CONFIG_HOME": str(home / ".config"),
                "XDG_STATE_HOME": str(home / ".local/state")}

    def test_each_unusable_folder_gives_its_message_and_a_session_that_browses(self):
        pages = self.serve_pages(PAGES)
        for what, below, spoil, message, reason in CASES:
            with self.subTest(what):
                home = Path(tempfile.mkdtemp(prefix="tamlo-e2e-home-"))
                self.addCleanup(shutil.rmtree, home, ignore_errors=True)
                spoil(home / below)
                log = self.artifacts / f"program-{len(self._programs) + 1}.log"
                program = self.start_program(env=self.environment(home))
                window = harness.MainWindow(program.pid)
                window.wait_for_page(START_TITLE, pages.url(), 30)
                window.go_to(pages.url("/check.html"))
                window.wait_for_page("Check", pages.url("/check.html"))
                self.assertTrue(program.is_running())
                self.assertIn(f"TamloWebBrowser: {message} {home / below} cannot be used: "
                              f"{reason}.", log.read_text(errors="replace"))
                program.stop()


if __name__ == "__main__":
    unittest.main()
