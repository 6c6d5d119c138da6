"""The Favoritas window and the favourites file beside the executable, as a person meets
them: what the list shows, what the file holds afterwards, and what happens when the file
cannot be written."""

import os
import shutil
import tempfile
import unittest
from pathlib import Path

import harness
from harness import accessibility, dialogs, favourites, interact, xwindows
from harness.program import pause

LINK = "http://127.0.0.1:47831/a.html"
HAND_WRITTEN = f"Café – 5 €\n{LINK}\n"

# A list written by hand as plain text, in each encoding a byte-order mark announces.
PLAIN_TEXT_FILES = [
    ("UTF-8", b"\xef\xbb\xbf" + HAND_WRITTEN.encode("utf-8")),
    ("UTF-16 little-endian", b"\xff\xfe" + HAND_WRITTEN.encode("utf-16-le")),
    ("UTF-16 big-endian", b"\xfe\xff" + HAND_WRITTEN.encode("utf-16-be")),
]

# The ways a person closes the Favoritas window without choosing a link.
def close_with_escape(window):
    interact.activate(window)
    interact.key("Escape")


CLOSING_WAYS = [
    ("close box", interact.click_close_box),
    ("Alt+F4", interact.close_with_keyboard),
    ("Escape", close_with_escape),
]


def text_lines(text):
    """The list's text as lines, without the empty ones at the end."""
    return favourites.without_trailing_empty(text.split("\n"))


def start_with_file(case, content=None):
    """Starts a fresh copy; with content, the favourites file beside it holds that first."""
    folder = Path(tempfile.mkdtemp(prefix="tamlo-e2e-"))
    case.addCleanup(shutil.rmtree, folder, ignore_errors=True)
    installed = harness.install_copy(folder=folder)
    if content is not None:
        (folder / harness.FAVOURITES_FILE).write_bytes(content)
    program = case.start_program(installed=installed)
    return program, favourites.main_x_window(program)


def quit_program(case, program, main_window):
    interact.click_close_box(main_window)
    case.assertEqual(0, program.wait_exit(timeout=15))


class FavouritesWindowTest(harness.E2ECase):
    def setUp(self):
        super().setUp()
        self.pages = self.serve_pages({harness.START_PAGE_PATH: harness.html_page("Start")})

    def test_first_start_creates_an_empty_file_and_shows_an_empty_list(self):
        program, _ = start_with_file(self)
        path = program.favourites_path
        harness.wait_for(path.exists, 10, "the favourites file beside the executable")
        self.assertTrue(path.is_file() and not path.is_symlink())
        self.assertEqual(0, path.stat().st_size)
        window = favourites.open_favourites(program)
        self.assertEqual("", window.text())

    def test_a_plain_text_file_is_shown_as_its_text_and_is_rtf_after_an_add(self):
        for encoding, content in PLAIN_TEXT_FILES:
            with self.subTest(encoding=encoding):
                program, main_window = start_with_file(self, content)
                window = favourites.open_favourites(program)
                self.assertEqual(text_lines(HAND_WRITTEN), text_lines(window.text()))
                window.close_with_close_box()
                quit_program(self, program, main_window)
                self.assertEqual(content, program.favourites_path.read_bytes(),
                                 "a list that did not change is not written")

                program, main_window = start_with_file(self, content)
                harness.wait_for(lambda: xwindows.caption(main_window) == "Start", 20,
                                 "the start page's title")
                favourites.click_toolbar_button(program.application(), favourites.ADD_LABEL)
                quit_program(self, program, main_window)
                self.assertTrue(program.favourites_path.read_bytes().startswith(b"{\\rtf"))
                self.assertEqual(text_lines(HAND_WRITTEN),
                                 favourites.file_paragraphs(program.favourites_path)[:2])

    def test_text_typed_into_the_list_is_in_the_file_after_quitting(self):
        program, main_window = start_with_file(self, b"Kept line")
        window = favourites.open_favourites(program)
        favourites.click_text(window.list, "Kept line")
        interact.key("ctrl+End", "Return")
        interact.type_text("Typed by a person")
        interact.key("Return")
        interact.type_text("http://127.0.0.1:47831/typed.html")
        typed = ["Kept line", "Typed by a person", "http://127.0.0.1:47831/typed.html"]
        harness.wait_for(lambda: text_lines(window.text()) == typed, 10,
                         "the typed text in the list")
        window.close_with_close_box()
        quit_program(self, program, main_window)
        self.assertEqual(typed, favourites.file_paragraphs(program.favourites_path))

    def test_ctrl_z_undoes_a_typed_word_and_ctrl_shift_z_puts_it_back(self):
        program, main_window = start_with_file(self, b"Kept line")
        window = favourites.open_favourites(program)
        favourites.click_text(window.list, "Kept line")
        interact.key("ctrl+End")
        interact.type_text(" two words")
        harness.wait_for(lambda: window.text() == "Kept line two words", 10, "the typed words")
        interact.key("ctrl+z")
        harness.wait_for(lambda: window.text() == "Kept line two", 10, "the last word undone")
        interact.key("ctrl+z")
        harness.wait_for(lambda: window.text() == "Kept line", 10, "both words undone")
        interact.key("ctrl+shift+z")
        harness.wait_for(lambda: window.text() == "Kept line two", 10, "a word redone")
        window.close_with_close_box()
        quit_program(self, program, main_window)
        self.assertEqual(["Kept line two"], favourites.file_paragraphs(program.favourites_path))

    def test_the_window_opens_centred_above_the_main_window_which_is_disabled_meanwhile(self):
        program, main_window = start_with_file(self)
        application = program.application()
        add = favourites.toolbar_button(application, favourites.ADD_LABEL)
        refresh = accessibility.find(application, "push button", "Refresh")
        window = favourites.open_favourites(program)
        self.assertTrue(xwindows.is_above(window.x_window))
        self.assertEqual(favourites.FAVOURITES_CAPTION, xwindows.caption(window.x_window))
        # Its layout's size, in the centre of the screen (the window manager's frame may add a
        # title bar's height below it).
        x, y, width, height = xwindows.geometry(window.x_window)
        self.assertEqual((832, 332), (width, height))
        _, _, top, bottom = xwindows.frame_extents(window.x_window)
        screen_width, screen_height = xwindows.screen_size()
        self.assertAlmostEqual(screen_width / 2, x + width / 2, delta=1)
        self.assertAlmostEqual(screen_height / 2, y + height / 2, delta=top + bottom + 1)
        harness.wait_for(lambda: not (accessibility.is_enabled(add)
                                      or accessibility.is_enabled(refresh)),
                         5, "the main window's buttons to be disabled")

        # A click on the main window neither raises it over the list nor reaches Add.
        interact.click_at(*accessibility.centre(add))
        pause(favourites.SETTLE_S)
        self.assertTrue(favourites.is_favourites_shown(program))
        self.assertTrue(favourites.is_stacked_above(window.x_window, main_window))
        self.assertFalse(favourites.is_checked(add))
        self.assertEqual(0, program.favourites_path.stat().st_size)

        window.close_with_close_box()
        harness.wait_for(lambda: accessibility.is_enabled(add), 5,
                         "Add to be enabled again")
        favourites.click_toolbar_button(application, favourites.ADD_LABEL)
        self.assertGreater(program.favourites_path.stat().st_size, 0)

    def test_after_the_window_closes_typing_goes_to_the_address_box(self):
        for way, close in CLOSING_WAYS:
            with self.subTest(closed_with=way):
                program, _ = start_with_file(self, LINK.encode())
                address = accessibility.find(program.application(), "text", "Address")
                harness.wait_for(lambda: "focused" in accessibility.states(address), 10,
                                 "the address box to have the focus")
                # The box takes the first page's address at its title, over what is selected.
                harness.wait_for(lambda: accessibility.text(address) != "Search In Google", 10,
                                 "the first page's address in the box")
                window = favourites.open_favourites(program)
                close(window.x_window)
                favourites.wait_until_closed(program)
                harness.wait_for(lambda: "focused" in accessibility.states(address), 10,
                                 "the address box to have the focus again")
                interact.key("ctrl+a")
                interact.type_text("typed after closing")
                harness.wait_for(lambda: accessibility.text(address) == "typed after closing",
                                 10, "the typed text in the address box")

    def test_closing_the_window_ends_the_display_and_keeps_the_list_for_the_next(self):
        for way, close in CLOSING_WAYS:
            with self.subTest(closed_with=way):
                program, main_window = start_with_file(self, LINK.encode())
                application = program.application()
                window = favourites.open_favourites(program)
                interact.key("ctrl+End", "Return")
                interact.type_text("edited")
                harness.wait_for(lambda: "edited" in window.text(), 10, "the typed text")
                close(window.x_window)
                favourites.wait_until_closed(program)
                harness.wait_for(lambda: accessibility.is_enabled(
                    favourites.toolbar_button(application, favourites.ADD_LABEL)), 5,
                    "the main window to be enabled again")
                self.assertNotIn("/a.html", self.pages.requested_paths())
                window = favourites.open_favourites(program)
                self.assertEqual([LINK, "edited"], text_lines(window.text()))
                window.close_with_close_box()
                quit_program(self, program, main_window)
                self.assertEqual([LINK, "edited"],
                                 favourites.file_paragraphs(program.favourites_path))

    def test_a_folder_the_user_cannot_write_shows_the_initial_line_and_goes_on(self):
        user = harness.unprivileged_user()
        installed = harness.install_copy_for(user, writable=False)
        self.addCleanup(shutil.rmtree, installed.parent, ignore_errors=True)
        path = str(installed.parent / harness.FAVOURITES_FILE)
        date = favourites.short_date()
        seen = harness.run_as(user, __file__, "use_a_folder_the_user_cannot_write",
                              str(installed), artifacts=self.artifacts)
        self.assertEqual(["RichEditURL1"], text_lines(seen["list at start"]))
        for moment in ("add", "shutdown"):
            caption, message = seen[f"error box at {moment}"]
            with self.subTest(error_box_at=moment):
                self.assertEqual(harness.MAIN_CAPTION, caption)
                self.assertIn(path, message)
                self.assertIn(os.strerror(13), message)  # EACCES
        self.assertTrue(seen["running after the error box"])
        # The entry stays in the list after the failed write.
        lines = text_lines(seen["list after add"])
        self.assertEqual(3, len(lines), lines)
        self.assertEqual("RichEditURL1", lines[0])
        self.assertTrue(lines[1].startswith(f"{date}: "), lines)
        self.assertEqual(0, seen["exit status"])
        self.assertFalse(os.path.lexists(path))
        self.assertEqual([installed.name], os.listdir(installed.parent))

    def test_a_write_that_fails_half_way_leaves_the_old_file_whole(self):
        # The program runs from a small file system of its own (a tmpfs in a mount namespace
        # of its own) with room for less than the list it has to write.
        if os.geteuid() != 0 or shutil.which("unshare") is None:
            raise unittest.SkipTest("a file system of the program's own needs root and unshare")
        old = "".join(f"{index:05d}: Entry {index}\nhttp://127.0.0.1:47831/p{index}.html\n"
                      for index in range(3000)).encode()
        program, main_window, path, inside = self.start_in_small_file_system(
            old, room=len(old) // 2)
        files = sorted(["TamloWebBrowser", harness.FAVOURITES_FILE])

        favourites.click_toolbar_button(program.application(), favourites.ADD_LABEL)
        box = dialogs.press_ok(program)
        self.assertIn(inside, box.message)
        self.assertIn(os.strerror(28), box.message)  # ENOSPC
        self.assertEqual(old, path.read_bytes())
        self.assertEqual(files, favourites.folder_entries(path.parent))
        self.assertTrue(program.is_running())

        # At shutdown the write fails the same way; the file is still the old one.
        interact.click_close_box(main_window)
        dialogs.wait_for_error_box(program)
        self.assertEqual(old, path.read_bytes())
        self.assertEqual(files, favourites.folder_entries(path.parent))
        dialogs.press_ok(program)
        self.assertEqual(0, program.wait_exit(timeout=15))

    def start_in_small_file_system(self, old_content, room):
        """Starts the program from a tmpfs that holds its executable, old_content as its
        favourites file, and about `room` bytes more. Returns the program, its main window
        and the favourites file's path as seen from here (through /proc/PID/root) and as
        the program sees it."""
        page = 4096
        size = sum(-(-bytes_ // page) * page for bytes_ in
                   (harness.built_executable().stat().st_size, len(old_content), room))
        folder = Path(tempfile.mkdtemp(prefix="tamlo-e2e-small-"))
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        mount_point = folder / "small"
        mount_point.mkdir()
        (folder / "old.ini").write_bytes(old_content)
        launcher = folder / "launch"
        # Each exec keeps the pid, so the started pid is the program's own.
        launcher.write_text(
            "#!/bin/sh\n"
            "exec unshare --mount --propagation private -- /bin/sh -c '\n"
            f"  mount -t tmpfs -o size={size},mode=0755 tamlo-e2e-small \"$1\" || exit 97\n"
            "  cp \"$2\" \"$1/TamloWebBrowser\" && cp \"$3\" \"$1/TamloWebBrowser.ini\" || exit 98\n"
            "  exec \"$1/TamloWebBrowser\"' sh "
            f"'{mount_point}' '{harness.built_executable()}' '{folder / 'old.ini'}'\n")
        launcher.chmod(0o755)
        program = self.start_program(installed=launcher)
        main_window = favourites.main_x_window(program)
        inside = mount_point / harness.FAVOURITES_FILE
        path = Path(f"/proc/{program.pid}/root") / inside.relative_to("/")
        return program, main_window, path, str(inside)


def use_a_folder_the_user_cannot_write(installed):
    """As the unprivileged user: start, look at the list, Add, answer both error boxes."""
    program = harness.Program(installed=installed,
                              log_path=harness.artifacts_root() / "program-1.log").start()
    seen = {}
    main_window = favourites.main_x_window(program)
    window = favourites.open_favourites(program)
    seen["list at start"] = window.text()
    window.close_with_close_box()
    application = program.application()
    harness.wait_for(lambda: accessibility.is_enabled(
        favourites.toolbar_button(application, favourites.ADD_LABEL)), 5,
        "the main window to be enabled again")
    favourites.click_toolbar_button(application, favourites.ADD_LABEL)
    box = dialogs.press_ok(program)
    seen["error box at add"] = [box.caption, box.message]
    seen["running after the error box"] = program.is_running() and main_window in \
        program.visible_top_levels()
    window = favourites.open_favourites(program)
    seen["list after add"] = window.text()
    window.close_with_close_box()
    interact.click_close_box(main_window)
    box = dialogs.press_ok(program)
    seen["error box at shutdown"] = [box.caption, box.message]
    seen["exit status"] = program.wait_exit(timeout=15)
    return seen


if __name__ == "__main__":
    unittest.main()
