"""A profile the engine cannot use is a message, never a crash: each folder the program or the
engine's web-process sandbox uses, made unusable in its own way, gives one line on standard
error naming the path and why, and a session that browses as usual in memory. Folders that
may not be written are tried as an unprivileged user: root may write them all."""

import os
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


# (what, the folder below HOME that may not be written, the start of the message, the path it
#  names below HOME)
UNWRITABLE = [
    ("the profile folder read-only", f".local/share/{PROFILE}", "the profile folder",
     f".local/share/{PROFILE}"),
    ("the data folder read-only", ".local/share", "the profile folder", f".local/share/{PROFILE}"),
    ("the profile's media keys folder read-only", f".local/share/{PROFILE}/mediakeys",
     "the profile folder", f".local/share/{PROFILE}/mediakeys"),
    ("the profile's cache folder read-only", f".cache/{PROFILE}", "the profile folder",
     f".cache/{PROFILE}"),
    ("the cache folder read-only", ".cache", "the folder", ".cache"),
    ("the home folder read-only, nothing in it", ".", "the profile folder",
     f".local/share/{PROFILE}"),
]


def environment(home):
    return {"HOME": str(home), "XDG_DATA_HOME": str(home / ".local/share"),
            "XDG_CACHE_HOME": str(home / ".cache"), "XDG_CONFIG_HOME": str(home / ".config"),
            "XDG_STATE_HOME": str(home / ".local/state")}


def home_with_read_only(user, below):
    """A HOME of the user's own in which the folder below it is there but read-only."""
    home = Path(tempfile.mkdtemp(prefix="tamlo-e2e-home-", dir="/tmp"))
    (home / below).mkdir(parents=True, exist_ok=True)
    for folder, _, _ in os.walk(home):
        os.chown(folder, user.pw_uid, user.pw_gid)
    (home / below).chmod(0o555)
    return home


class UnusableProfileTest(harness.E2ECase):
    def environment(self, home):
        return environment(home)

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

    def test_each_folder_that_may_not_be_written_gives_its_message_and_a_session_that_browses(self):
        pages = self.serve_pages(PAGES)
        user = harness.unprivileged_user()
        for what, below, message, named in UNWRITABLE:
            with self.subTest(what):
                home = home_with_read_only(user, below)
                self.addCleanup(shutil.rmtree, home, ignore_errors=True)
                installed = harness.install_copy_for(user)
                self.addCleanup(shutil.rmtree, installed.parent, ignore_errors=True)
                seen = harness.run_as(user, __file__, "browse_with_home", str(installed),
                                      str(home), pages.url(), pages.url("/check.html"),
                                      artifacts=self.artifacts)
                self.assertTrue(seen["running"])
                self.assertIn(f"TamloWebBrowser: {message} {home / named} cannot be used: "
                              f"{os.strerror(13)}.", seen["log"])  # EACCES
                self.assertIn("TamloWebBrowser: this session keeps its cookies and site data in "
                              "memory only.", seen["log"])


def browse_with_home(installed, home, start, check):
    """As the unprivileged user: starts the program on that HOME, loads a page after the
    start page; what it wrote to standard error and whether it still runs."""
    log = harness.artifacts_root() / "program-1.log"
    program = harness.Program(installed=installed, env=environment(Path(home)),
                              log_path=log).start()
    window = harness.MainWindow(program.pid)
    window.wait_for_page(START_TITLE, start, 30)
    window.go_to(check)
    window.wait_for_page("Check", check)
    seen = {"running": program.is_running(), "log": log.read_text(errors="replace")}
    program.stop()
    return seen


if __name__ == "__main__":
    unittest.main()
