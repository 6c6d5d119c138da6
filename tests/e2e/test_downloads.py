"""Downloads: where they land and under which name, opening them, the downloads window, and
the error box when the file cannot be written."""

import os
import subprocess
import unittest
import urllib.parse

import harness
from download_case import NOTES, USERS_NOTES, DownloadCase
from harness import accessibility, downloads, interact, xwindows
from harness.downloads import DownloadsWindow


class WhereDownloadsLand(DownloadCase):
    def test_an_attachment_lands_in_the_download_folder_under_its_name(self):
        self.start()
        self.assertFalse(self.home.downloads.exists(), "the folder is created when missing")
        self.download_typed("/notes")
        self.wait_done("notes.txt")
        self.assertEqual(self.home.files(), {"notes.txt": NOTES})

    def test_a_type_the_view_cannot_show_is_saved_under_the_name_in_its_address(self):
        self.start()
        self.download_typed("/files/data.bin")
        self.wait_done("data.bin")
        self.assertEqual(self.home.files(), {"data.bin": bytes(range(256))})

    def test_without_a_configured_folder_downloads_go_to_downloads_in_home(self):
        self.start(download_dir=None)
        self.download_typed("/notes")
        self.wait_done("notes.txt")
        self.assertEqual(self.home.downloads, self.home.path / "Downloads")
        self.assertEqual(self.home.files(), {"notes.txt": NOTES})

    def test_a_second_download_of_a_name_lands_beside_the_first(self):
        self.start()
        for expected in ("notes.txt", "notes (1).txt"):
            self.download_typed("/notes")
            self.wait_done(expected)
        self.assertEqual(self.home.files(), {"notes.txt": NOTES, "notes (1).txt": NOTES})

    def test_a_file_the_user_already_had_of_that_name_is_untouched(self):
        self.start(existing={"notes.txt": USERS_NOTES})
        for expected in ("notes (1).txt", "notes (2).txt"):
            self.download_typed("/notes")
            self.wait_done(expected)
        self.assertEqual(self.home.files(), {"notes.txt": USERS_NOTES, "notes (1).txt": NOTES,
                                             "notes (2).txt": NOTES})

    def test_a_suggested_name_cannot_leave_the_folder_or_hide_the_file(self):
        self.start()
        self.download_typed("/hostile")
        self.wait_done("bashrc")
        self.assertEqual(self.home.files(), {"bashrc": NOTES})
        self.assertFalse((self.home.path / ".bashrc").exists())


class OpeningDownloads(DownloadCase):
    def opened_paths(self):
        """What the handler was asked to open, as paths (it may get a path or a file URI)."""
        lines = self.opened.read_text().splitlines() if self.opened.exists() else []
        return [urllib.parse.unquote(urllib.parse.urlparse(line).path).rstrip("/")
                for line in lines]

    def test_open_and_show_in_folder_go_through_the_desktops_handlers(self):
        self.start(opener=True)
        self.download_typed("/notes")
        self.wait_done("notes.txt")
        window = DownloadsWindow(self.app)
        window.click("notes.txt", "Open")
        file_path = str(self.home.downloads / "notes.txt")
        harness.wait_for(lambda: self.opened_paths() == [file_path], 20,
                         "the handler to open the file")
        # No file manager answers on this session's bus: the folder opens with its handler.
        window.click("notes.txt", "Show in Folder")
        harness.wait_for(lambda: self.opened_paths() == [file_path, str(self.home.downloads)],
                         20, "the handler to open the folder")


    def test_open_without_a_handler_for_the_file_shows_the_error_box(self):
        self.start()
        self.download_typed("/files/data.bin")
        self.wait_done("data.bin")
        DownloadsWindow(self.app).click("data.bin", "Open")
        box = harness.dialogs.press_ok(self.program)
        self.assertIn(f'Cannot open file "{self.home.downloads / "data.bin"}"', box.message)


class DownloadsWindowShown(DownloadCase):
    def downloads_frame_window(self):
        return self.program.x_window(downloads.DOWNLOADS_CAPTION)

    def downloads_showing(self):
        return bool(accessibility.find_all(self.app, "frame", downloads.DOWNLOADS_CAPTION,
                                           showing=True))

    def test_it_opens_beside_or_below_the_toolbar_and_comes_back_with_ctrl_shift_y(self):
        self.start()
        self.download_typed("/notes")
        self.wait_done("notes.txt")
        toolbar = accessibility.extents(self.window.toolbar())
        x, y, width, height = xwindows.geometry(self.downloads_frame_window())
        self.assertTrue(x >= toolbar[0] + toolbar[2] or y >= toolbar[1] + toolbar[3],
                        f"the downloads window {(x, y, width, height)} covers the toolbar "
                        f"{toolbar}")
        interact.close_with_keyboard(self.downloads_frame_window())
        harness.wait_for(lambda: not self.downloads_showing(), 10, "the downloads window hidden")
        interact.activate(self.window.x_window)
        self.click_in_page()
        interact.key("ctrl+shift+y")
        harness.wait_for(self.downloads_showing, 10, "the downloads window shown again")
        DownloadsWindow(self.app).wait_for_status("notes.txt", "Done")

    def test_the_pages_menu_shows_it_again_once_there_are_downloads(self):
        self.start()
        self.click_in_page(button=3)
        harness.wait_for(lambda: accessibility.find_all(self.app, "menu item", None), 10,
                         "the page's menu")
        self.assertEqual([], accessibility.find_all(self.app, "menu item", "Show Downloads"))
        interact.key("Escape")
        self.download_typed("/notes")
        self.wait_done("notes.txt")
        frame = self.downloads_frame_window()
        interact.close_with_keyboard(frame)
        harness.wait_for(lambda: not self.downloads_showing(), 10, "the downloads window hidden")
        self.choose_in_page_menu("Show Downloads")
        harness.wait_for(self.downloads_showing, 10, "the downloads window shown again")


class FileFailures(DownloadCase):
    def test_a_download_folder_that_cannot_be_made_shows_the_error_box(self):
        self.start(prepare=lambda home: home.downloads.write_bytes(USERS_NOTES))
        self.download_typed("/notes")
        box = harness.dialogs.press_ok(self.program)
        self.assertIn(f'"{self.home.downloads}"', box.message)
        self.assertIn("Not a directory", box.message)
        self.assertEqual(self.home.downloads.read_bytes(), USERS_NOTES)

    def mount_small_disk(self, home):
        home.downloads.mkdir()
        try:
            subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs",
                            str(home.downloads)], check=True, capture_output=True)
        except (OSError, subprocess.CalledProcessError) as error:
            self.skipTest(f"cannot mount a small disk here: {error}")
        self.addCleanup(subprocess.run, ["umount", "-l", str(home.downloads)],
                        capture_output=True)

    def test_a_full_disk_fails_the_download_with_its_reason_and_leaves_nothing(self):
        if os.geteuid() != 0 or os.environ.get("TAMLO_SESSION_NETWORK") != "private":
            self.skipTest("mounting a small disk needs root in a private session")
        self.start(prepare=self.mount_small_disk)
        self.download_typed("/big")
        box = harness.dialogs.press_ok(self.program)
        self.assertIn("big.bin", box.message)
        self.assertIn("space", box.message.lower())
        DownloadsWindow(self.app).wait_for_status("big.bin", "Failed: ")
        harness.wait_for(lambda: self.home.files() == {}, 10, "the partial file to go")


if __name__ == "__main__":
    unittest.main()
