"""Downloads: where they land and under which name, what failure and Cancel leave behind,
and the question asked before a download that no click started."""

import os
import subprocess
import unittest
import urllib.parse

import harness
from harness import accessibility, downloads, interact, xwindows
from harness.downloads import DownloadsWindow, Home

START_TITLE = "Start"
NOTES = b"The notes the server sends\n"
USERS_NOTES = b"The user's own notes, written before\n"
SITE = f"http://127.0.0.1:{harness.START_PAGE_PORT}"
# A link over the whole page, so a click anywhere in the page follows it.
WHOLE_PAGE_LINK = ('<a href="{}" style="position:fixed;inset:0;display:block">'
                   "Get the notes</a>")


def script_page(title, script):
    return harness.html_page(title, f"<script>{script}</script>")


def pages():
    return {
        harness.START_PAGE_PATH: harness.html_page(START_TITLE),
        "/notes": harness.Attachment(NOTES, "notes.txt", "text/plain"),
        "/hostile": harness.Attachment(NOTES, "../.bashrc", "text/plain"),
        "/click.html": harness.html_page("Click", WHOLE_PAGE_LINK.format("/notes")),
        "/opener.html": harness.html_page(
            "Opener",
            WHOLE_PAGE_LINK.format("/scripted.html").replace("<a ", '<a target="_blank" ')),
        "/scripted.html": script_page("Scripted", "location.href = '/notes';"),
        "/redirect": (302, "text/html", "", {"Location": "/notes"}),
        "/scripted-redirect.html": script_page("Redirected", "location.href = '/redirect';"),
        "/many.html": script_page("Many", """
            for (let i = 0; i < 20; i++) {
              const link = document.createElement('a');
              link.href = '/notes?' + i;
              link.download = '';
              document.body.appendChild(link);
              link.click();
            }"""),
        "/files/data.bin": (200, "application/octet-stream", bytes(range(256))),
        "/big": harness.Attachment(b"x" * 400000, "big.bin"),
        "/cut": harness.Attachment(b"x" * 1000, "big.bin", declared_length=100000),
        "/stall": harness.Attachment(b"x" * 1000, "big.bin", declared_length=100000,
                                     stall=True),
    }


class DownloadCase(harness.E2ECase):
    """Each case has a home of its own and starts the program at the start page."""

    def start(self, download_dir="Incoming", existing=None, opener=False, prepare=None):
        self.home = Home(download_dir)
        self.opened = self.home.install_opener() if opener else None
        if prepare:
            prepare(self.home)
        for name, content in (existing or {}).items():
            self.home.downloads.mkdir(parents=True, exist_ok=True)
            (self.home.downloads / name).write_bytes(content)
        self.start_at_start_page(pages(), START_TITLE, env=self.home.environment())
        self.app = self.window.application

    def download_typed(self, path):
        """Types the address of a download into the address box and presses Go."""
        count = self.pages.requested_paths().count(path) + 1
        self.window.go_to(self.pages.url(path))
        self.pages.wait_for_request(path, count=count)

    def wait_done(self, name):
        DownloadsWindow(self.app).wait_for_status(name, "Done")

    def click_in_page(self):
        x, y, width, height = xwindows.geometry(self.window.x_window)
        interact.click_at(x + width // 2, y + height * 2 // 3)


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


class FailureAndCancel(DownloadCase):
    def test_a_download_the_server_cuts_shows_why_and_leaves_nothing(self):
        self.start()
        self.download_typed("/cut")
        DownloadsWindow(self.app).wait_for_status("big.bin", "Failed: ")
        harness.wait_for(lambda: self.home.files() == {}, 10, "the partial file to go")

    def test_a_cancelled_download_leaves_nothing(self):
        self.start()
        stalled = self.pages.pages["/stall"]
        self.download_typed("/stall")
        stalled.body_sent.wait(20)
        window = DownloadsWindow(self.app)
        window.wait_for_status("big.bin", "1.0 kB of 100.0 kB")
        self.assertTrue(any(name.endswith(".part") for name in self.home.files()),
                        self.home.files())
        window.click("big.bin", "Cancel")
        window.wait_for_status("big.bin", "Cancelled")
        stalled.finish()
        harness.wait_for(lambda: self.home.files() == {}, 10, "the partial file to go")

    def start_stalled_download(self):
        self.start()
        self.stalled = self.pages.pages["/stall"]
        self.download_typed("/stall")
        self.stalled.body_sent.wait(20)
        DownloadsWindow(self.app).wait_for_status("big.bin", "1.0 kB of 100.0 kB")

    def close_and_wait_for_the_question(self):
        interact.close_with_keyboard(self.window.x_window)
        question = downloads.wait_for_dialog(self.app, "Quit")
        texts = downloads.dialog_texts(question)
        self.assertIn("Quit and cancel 1 download?", texts)
        self.assertTrue(any("big.bin" in text for text in texts), texts)
        return question

    def test_closing_the_browser_during_a_download_asks_and_quit_leaves_nothing(self):
        self.start_stalled_download()
        downloads.press(self.close_and_wait_for_the_question(), "Quit")
        self.assertEqual(self.program.wait_exit(20), 0)
        self.stalled.finish()
        harness.wait_for(lambda: self.home.files() == {}, 10, "the partial files to go")

    def test_keep_downloading_leaves_the_browser_and_the_download_running(self):
        self.start_stalled_download()
        downloads.press(self.close_and_wait_for_the_question(), "Keep Downloading")
        downloads.wait_gone(self.app, "Quit")
        self.assertTrue(self.program.is_running())
        self.stalled.finish()
        window = DownloadsWindow(self.app)
        window.wait_for_status("big.bin", "Failed: ")  # the server cuts it: it did carry on
        interact.close_with_keyboard(self.window.x_window)  # nothing runs: no question
        self.assertEqual(self.program.wait_exit(20), 0)

    def test_a_running_download_shows_the_time_left(self):
        self.start_stalled_download()
        status = DownloadsWindow(self.app).wait_for_status("big.bin", "1.0 kB of 100.0 kB")
        self.assertRegex(status, r"(second|minute|hour)s? left$")
        self.stalled.finish()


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
        x, y, width, height = xwindows.geometry(self.window.x_window)
        interact.click_at(x + width // 2, y + height * 2 // 3, button=3)
        harness.wait_for(lambda: accessibility.find_all(self.app, "menu item", None), 10,
                         "the page's menu")
        self.assertEqual([], accessibility.find_all(self.app, "menu item", "Show Downloads"))
        interact.key("Escape")
        self.download_typed("/notes")
        self.wait_done("notes.txt")
        frame = self.downloads_frame_window()
        interact.close_with_keyboard(frame)
        harness.wait_for(lambda: not self.downloads_showing(), 10, "the downloads window hidden")
        interact.click_at(x + width // 2, y + height * 2 // 3, button=3)
        item = accessibility.find(self.app, "menu item", "Show Downloads", timeout=20)
        interact.click_at(*accessibility.centre(item))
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


class UnaskedDownloads(DownloadCase):
    def test_a_clicked_link_downloads_without_a_question(self):
        self.start()
        self.window.go_to(self.pages.url("/click.html"))
        self.window.wait_for_page("Click", self.pages.url("/click.html"))
        self.click_in_page()
        self.wait_done("notes.txt")
        self.assertEqual(downloads.dialogs_named(self.app, "Download"), [])
        self.assertEqual(self.home.files(), {"notes.txt": NOTES})

    def test_download_linked_file_of_the_context_menu_saves_without_a_question(self):
        self.start()
        self.window.go_to(self.pages.url("/click.html"))
        self.window.wait_for_page("Click", self.pages.url("/click.html"))
        x, y, width, height = xwindows.geometry(self.window.x_window)
        interact.click_at(x + width // 2, y + height * 2 // 3, button=3)
        item = accessibility.find(self.app, "menu item", "Download Linked File", timeout=20)
        interact.click_at(*accessibility.centre(item))
        self.wait_done("notes.txt")
        self.assertEqual(downloads.dialogs_named(self.app, "Download"), [])
        self.assertEqual(self.home.files(), {"notes.txt": NOTES})

    def test_save_link_as_asks_where_with_the_name_filled_in(self):
        self.start()
        self.window.go_to(self.pages.url("/click.html"))
        self.window.wait_for_page("Click", self.pages.url("/click.html"))
        for answer, files in [("Escape", {}), ("Return", {"notes.txt": NOTES})]:
            with self.subTest(answer):
                x, y, width, height = xwindows.geometry(self.window.x_window)
                interact.click_at(x + width // 2, y + height * 2 // 3, button=3)
                item = accessibility.find(self.app, "menu item", "Save Link As\u2026", timeout=20)
                interact.click_at(*accessibility.centre(item))
                chooser = accessibility.find(self.app, "file chooser", "Save Link As", timeout=20)
                harness.wait_for(lambda: "notes.txt" in [
                    accessibility.text(entry)
                    for entry in accessibility.find_all(chooser, "text")], 10,
                    "the suggested name in the chooser")
                interact.key(answer)
                harness.wait_for(lambda: not accessibility.find_all(
                    self.app, "file chooser", "Save Link As", showing=True), 10,
                    "the chooser closed")
                if files:
                    self.wait_done("notes.txt")
                else:
                    downloads.settle()
                self.assertEqual(self.home.files(), files)

    def test_a_download_started_by_script_asks_first_and_cancel_saves_nothing(self):
        self.start()
        self.window.go_to(self.pages.url("/scripted.html"))
        question = downloads.wait_for_dialog(self.app, "Download")
        texts = " ".join(downloads.dialog_texts(question))
        self.assertIn(SITE, texts)
        self.assertIn("notes.txt", texts)
        downloads.press(question, "Cancel")
        downloads.wait_gone(self.app, "Download")
        downloads.settle()
        self.assertEqual(self.home.files(), {})

    def test_a_download_a_script_reaches_through_a_redirect_asks_too(self):
        self.start()
        self.window.go_to(self.pages.url("/scripted-redirect.html"))
        question = downloads.wait_for_dialog(self.app, "Download")
        self.assertIn("notes.txt", " ".join(downloads.dialog_texts(question)))
        downloads.press(question, "Cancel")
        downloads.wait_gone(self.app, "Download")

    def test_a_typed_address_that_redirects_to_a_download_saves_without_a_question(self):
        self.start()
        self.download_typed("/redirect")
        self.wait_done("notes.txt")
        self.assertEqual(downloads.dialogs_named(self.app, "Download"), [])
        self.assertEqual(self.home.files(), {"notes.txt": NOTES})

    def test_save_in_the_question_saves_the_download(self):
        self.start()
        self.window.go_to(self.pages.url("/scripted.html"))
        downloads.press(downloads.wait_for_dialog(self.app, "Download"), "Save")
        self.wait_done("notes.txt")
        self.assertEqual(self.home.files(), {"notes.txt": NOTES})

    def test_a_page_in_a_new_window_asks_as_well(self):
        self.start()
        self.window.go_to(self.pages.url("/opener.html"))
        self.window.wait_for_page("Opener", self.pages.url("/opener.html"))
        self.click_in_page()
        self.pages.wait_for_request("/scripted.html")
        downloads.press(downloads.wait_for_dialog(self.app, "Download"), "Save")
        self.wait_done("notes.txt")
        self.assertEqual(self.home.files(), {"notes.txt": NOTES})

    def test_twenty_scripted_downloads_ask_one_question(self):
        self.start()
        self.window.go_to(self.pages.url("/many.html"))
        question = downloads.wait_for_dialog(self.app, "Download")
        downloads.settle()
        self.assertEqual(len(downloads.dialogs_named(self.app, "Download")), 1)
        downloads.press(question, "Save")
        self.wait_done("notes.txt")
        downloads.settle()
        self.assertEqual(downloads.dialogs_named(self.app, "Download"), [])
        self.assertEqual(self.home.files(), {"notes.txt": NOTES})


if __name__ == "__main__":
    unittest.main()
