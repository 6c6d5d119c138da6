"""The command line: TamloWebBrowser [URL-or-FILE ...]. An address or a file is the main
window's first page instead of the start page, each further one opens in a copy of its
own; --help and --version answer and end before any window or file; an unknown option is
refused with one line and status 2."""

import re
import subprocess
import unittest

import harness
from harness import xwindows
from harness.program import install_copy, program_environment

START_TITLE = "Start"
PAGES = {
    harness.START_PAGE_PATH: harness.html_page(START_TITLE),
    "/a.html": harness.html_page("Page A"),
    "/b.html": harness.html_page("Page B"),
}


class ArgumentsTest(harness.E2ECase):
    def setUp(self):
        super().setUp()
        self.pages = self.serve_pages(PAGES)

    def test_an_address_is_the_first_page_and_the_start_page_is_not_asked_for(self):
        program = self.start_program(args=[self.pages.url("/a.html")])
        program.x_window("Page A")
        window = harness.MainWindow(program.pid)
        window.wait_for_page("Page A", self.pages.url("/a.html"))
        self.assertNotIn(harness.START_PAGE_PATH, self.pages.requested_paths())

    def test_a_file_named_relative_to_the_working_folder_is_shown(self):
        exe = install_copy()  # the program runs in its own folder
        (exe.parent / "local page.html").write_text(harness.html_page("Local file"))
        program = self.start_program(installed=exe, args=["local page.html"])
        program.x_window("Local file")
        address = harness.MainWindow(program.pid).address()
        self.assertTrue(address.startswith("file:///") and address.endswith("/local%20page.html"),
                        address)

    def test_each_further_address_opens_in_a_copy_of_its_own(self):
        program = self.start_program(args=[self.pages.url("/a.html"), self.pages.url("/b.html")])
        program.x_window("Page A")
        copy = harness.wait_for(lambda: next(iter(program.other_copies()), None), 30,
                                "the copy for the second address")
        harness.wait_for(lambda: any(xwindows.caption(w) == "Page B"
                                     for w in xwindows.visible_top_levels(copy)),
                         30, "the copy showing Page B")
        self.assertEqual([], [w for w in program.visible_top_levels()
                              if xwindows.caption(w) == "Page B"])
        self.assertNotIn(harness.START_PAGE_PATH, self.pages.requested_paths())


class AnswersTest(harness.E2ECase):
    def run_program(self, *args):
        exe = install_copy()
        done = subprocess.run([str(exe), *args], cwd=exe.parent, capture_output=True, text=True,
                              env=program_environment(self.profile_environment()), timeout=60)
        self.assertFalse((exe.parent / harness.FAVOURITES_FILE).exists(),
                         "the favourites file is not touched")
        return done

    def test_help_and_version_answer_on_standard_output_and_exit_0_without_a_window(self):
        for option, expected in (("--help", r"Usage: TamloWebBrowser \[URL-or-FILE \.\.\.\]\n"),
                                 ("--version", r"Tamlo Web Browser \d+(\.\d+)+\n")):
            with self.subTest(option=option):
                windows_before = set(xwindows.client_windows())
                done = self.run_program(option, "http://127.0.0.1:47831/a.html")
                self.assertEqual(0, done.returncode, done.stderr)
                self.assertRegex(done.stdout, re.compile("^" + expected))
                self.assertEqual("", done.stderr)
                self.assertEqual(windows_before, set(xwindows.client_windows()))

    def test_an_unknown_option_or_a_missing_file_is_refused_with_one_line_and_status_2(self):
        for args, named in ((["--no-such-option"], "--no-such-option"),
                            (["no-such-file.html"], "no-such-file.html")):
            with self.subTest(args=args):
                done = self.run_program(*args)
                self.assertEqual(2, done.returncode)
                self.assertEqual("", done.stdout)
                self.assertEqual(1, done.stderr.count("\n"), done.stderr)
                self.assertIn(named, done.stderr)


if __name__ == "__main__":
    unittest.main()
