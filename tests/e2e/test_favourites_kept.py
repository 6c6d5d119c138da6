"""No favourite is lost: a file the program could not read is never replaced (the list goes
to a recovery file beside it), a list with bytes that are not UTF-8 shows and keeps every
entry, and writes killed half-way leave no temporary file beside the list."""

import glob
import os
import random
import shutil
import signal
import threading
import unittest
from pathlib import Path

import harness
from harness import accessibility, dialogs, favourites, interact, xwindows

START_TITLE = "Start"


def entry_lines(count, bad_entry=None, bad=""):
    """The paragraphs of a list of `count` entries; entry `bad_entry` has `bad` in its title."""
    lines = []
    for index in range(count):
        title = f"12/18/26: Entry {index}" + (bad if index == bad_entry else "")
        lines += [title, f"http://127.0.0.1:47831/p{index}.html"]
    return lines


def rtf_list(lines, codepage=1252, raw_in=None):
    """The lines as an RTF file of the code page; `raw_in` maps a line's index to bytes put
    into that line as they stand."""
    raw_in = raw_in or {}
    body = b"".join(line.encode("ascii") + raw_in.get(index, b"") + b"\\par "
                    for index, line in enumerate(lines))
    return (b"{\\rtf1\\ansi\\ansicpg%d\\deff0{\\fonttbl{\\f0\\fnil MS Sans Serif;}}\\f0\\fs16 "
            % codepage + body + b"}")


def recovery_files(folder):
    return sorted(glob.glob(str(Path(folder) / (harness.FAVOURITES_FILE + ".recovered-*.rtf"))))


class FavouritesKeptTest(harness.E2ECase):
    def setUp(self):
        super().setUp()
        self.pages = self.serve_pages({harness.START_PAGE_PATH: harness.html_page(START_TITLE)})

    def test_a_file_that_cannot_be_read_keeps_its_bytes_and_the_list_goes_beside_it(self):
        user = harness.unprivileged_user()
        installed = harness.install_copy_for(user, writable=True)
        self.addCleanup(shutil.rmtree, installed.parent, ignore_errors=True)
        path = installed.parent / harness.FAVOURITES_FILE
        old = rtf_list(entry_lines(12))
        path.write_bytes(old)
        os.chown(path, user.pw_uid, user.pw_gid)
        path.chmod(0o200)  # the user may write it but not read it
        date = favourites.short_date()

        seen = harness.run_as(user, __file__, "add_and_quit_with_an_unreadable_file",
                              str(installed), artifacts=self.artifacts)

        self.assertIn(str(path), seen["error box at start"])
        self.assertIn(os.strerror(13), seen["error box at start"])  # EACCES
        self.assertEqual(0, seen["exit status"])
        path.chmod(0o600)
        self.assertEqual(old, path.read_bytes())
        recovered = recovery_files(installed.parent)
        self.assertEqual(1, len(recovered), os.listdir(installed.parent))
        message = seen["error box at add"]
        self.assertIn(f'"{path}"', message)
        self.assertIn(f'"{recovered[0]}"', message)
        # The list did not change after the Add wrote it: the exit wrote nothing, and ended
        # without a box (exit status 0 above).
        self.assertEqual(["RichEditURL1", f"{date}: {START_TITLE}", self.pages.url()],
                         favourites.file_paragraphs(recovered[0]))

    def test_a_list_with_bytes_that_are_not_utf8_shows_and_keeps_every_entry(self):
        # One sequence above U+10FFFF once emptied the whole list, which exit then saved.
        folder = Path(installed_folder(self))
        lines = entry_lines(12)
        original = rtf_list(lines, codepage=65001, raw_in={10: b"\xf4\x90\x80\x80"})
        (folder / harness.FAVOURITES_FILE).write_bytes(original)
        expected = list(lines)
        expected[10] += "\ufffd" * 4
        program = self.start_program(installed=folder / "TamloWebBrowser")
        main_window = favourites.main_x_window(program)

        window = favourites.open_favourites(program)
        self.assertEqual(expected, favourites.without_trailing_empty(window.text().split("\n")))
        window.close_with_close_box()
        interact.click_close_box(main_window)
        self.assertEqual(0, program.wait_exit(timeout=15))
        self.assertEqual(original, program.favourites_path.read_bytes(),
                         "a list that did not change is not written")

    def test_adds_killed_at_any_moment_leave_no_temporary_file_and_a_whole_list(self):
        folder = Path(installed_folder(self))
        lines = entry_lines(5000)  # a list whose write takes a while
        path = folder / harness.FAVOURITES_FILE
        path.write_bytes(rtf_list(lines))
        exe = folder / "TamloWebBrowser"
        randomness = random.Random(10)
        for kill in range(50):
            program = self.start_program(installed=exe)
            favourites.main_x_window(program)
            add = favourites.toolbar_button(program.application(), favourites.ADD_LABEL)
            interact.move_pointer(*accessibility.centre(add))
            # Here the write runs from about 10 to 30 ms after the click: each kill lands at
            # another moment of the click's handling, not a wait for anything.
            killer = threading.Timer(randomness.uniform(0.005, 0.04), os.kill,
                                     (program.pid, signal.SIGKILL))
            killer.start()
            harness.run_tool(["xdotool", "click", "1"])
            killer.join()
            program.wait_exit(timeout=10)
            paragraphs = favourites.file_paragraphs(path)
            with self.subTest(kill=kill):
                self.assertEqual(lines, paragraphs[:len(lines)])

        # The next write finds nothing of the killed ones beside the list.
        program = self.start_program(installed=exe)
        main_window = favourites.main_x_window(program)
        favourites.click_toolbar_button(program.application(), favourites.ADD_LABEL)
        interact.click_close_box(main_window)
        self.assertEqual(0, program.wait_exit(timeout=15))
        self.assertEqual(["TamloWebBrowser", harness.FAVOURITES_FILE],
                         favourites.folder_entries(folder))
        self.assertEqual(lines, favourites.file_paragraphs(path)[:len(lines)])


    def test_a_list_of_100000_entries_keeps_them_all_with_an_add_made_at_once(self):
        # The list's view is still being built when Add comes: the entry goes to the list.
        folder = Path(installed_folder(self))
        lines = entry_lines(100000)
        path = folder / harness.FAVOURITES_FILE
        path.write_bytes(rtf_list(lines))
        program = self.start_program(installed=folder / "TamloWebBrowser")
        main_window = favourites.main_x_window(program)
        dates = {favourites.short_date()}
        favourites.click_toolbar_button(program.application(), favourites.ADD_LABEL)
        dates.add(favourites.short_date())
        added = favourites.file_paragraphs(path)
        self.assertEqual(lines, added[:len(lines)])
        self.assertEqual(len(lines) + 2, len(added))
        self.assertIn(added[-2].split(": ", 1)[0], dates)

        interact.click_close_box(main_window)
        self.assertEqual(0, program.wait_exit(timeout=30))
        self.assertEqual(added, favourites.file_paragraphs(path))


def installed_folder(case):
    """A fresh folder holding a copy of the executable, removed after the case."""
    copy = harness.install_copy()
    case.addCleanup(shutil.rmtree, copy.parent, ignore_errors=True)
    return copy.parent


def add_and_quit_with_an_unreadable_file(installed):
    """As the unprivileged user: answer the start-up box, Add once the start page shows,
    answer its box and quit."""
    program = harness.Program(installed=installed,
                              log_path=harness.artifacts_root() / "program-1.log").start()
    seen = {"error box at start": dialogs.press_ok(program).message}
    main_window = favourites.main_x_window(program)
    harness.wait_for(lambda: xwindows.caption(main_window) == START_TITLE, 20,
                     "the start page's title in the caption")
    favourites.click_toolbar_button(program.application(), favourites.ADD_LABEL)
    seen["error box at add"] = dialogs.press_ok(program).message
    interact.click_close_box(main_window)
    seen["exit status"] = program.wait_exit(timeout=15)  # no box at shutdown holds it
    return seen


if __name__ == "__main__":
    unittest.main()
