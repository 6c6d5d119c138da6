"""Downloads: what failure and Cancel leave behind, the question on closing during one, and
the question asked before a download that no click started."""

import unittest

import harness
from download_case import NOTES, SITE, DownloadCase
from harness import accessibility, downloads, interact
from harness.downloads import DownloadsWindow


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
        self.choose_in_page_menu("Download Linked File")
        self.wait_done("notes.txt")
        self.assertEqual(downloads.dialogs_named(self.app, "Download"), [])
        self.assertEqual(self.home.files(), {"notes.txt": NOTES})

    def test_save_link_as_asks_where_with_the_name_filled_in(self):
        self.start()
        self.window.go_to(self.pages.url("/click.html"))
        self.window.wait_for_page("Click", self.pages.url("/click.html"))
        for answer, files in [("Escape", {}), ("Return", {"notes.txt": NOTES})]:
            with self.subTest(answer):
                self.choose_in_page_menu("Save Link As\u2026")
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
