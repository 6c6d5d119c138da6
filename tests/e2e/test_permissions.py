"""Permission requests of pages ask the user, naming the site and what it wants; the answer
reaches the page and holds for the site until the program ends."""

import unittest

import harness
from harness import downloads
from harness.downloads import Home

START_TITLE = "Start"
SITE = f"http://127.0.0.1:{harness.START_PAGE_PORT}"
ASK_LOCATION = """
    navigator.geolocation.getCurrentPosition(
        () => { document.title = 'position'; },
        (error) => { document.title = 'location error ' + error.code; });"""
ASK_NOTIFICATIONS = ("Notification.requestPermission().then("
                     "(answer) => { document.title = 'notifications ' + answer; })")
PERMISSION_DENIED = 1  # GeolocationPositionError.PERMISSION_DENIED

PAGES = {
    harness.START_PAGE_PATH: harness.html_page(START_TITLE),
    "/where.html": harness.html_page("Where", f"<script>{ASK_LOCATION}</script>"),
    "/opener.html": harness.html_page(
        "Opener", '<a href="/where.html" target="_blank" '
                  'style="position:fixed;inset:0;display:block">Where am I</a>'),
    # The engine lets a page ask for notifications only from a click.
    "/notify.html": harness.html_page(
        "Notify", '<button style="position:fixed;inset:0" '
                  f'onclick="{ASK_NOTIFICATIONS}">Ask</button>'),
}


class PermissionCase(harness.E2ECase):
    def setUp(self):
        super().setUp()
        self.home = Home()
        self.pages = self.serve_pages(PAGES)
        self.program = self.start_program(env=self.home.environment())
        self.window = harness.MainWindow(self.program.pid)
        self.window.wait_for_page(START_TITLE, self.pages.url())
        self.app = self.window.application

    def open_asking_page(self, path, query=""):
        self.window.go_to(self.pages.url(path) + query)

    def click_to_ask_for_notifications(self):
        self.window.go_to(self.pages.url("/notify.html"))
        self.window.wait_for_page("Notify", self.pages.url("/notify.html"))
        x, y, width, height = harness.xwindows.geometry(self.window.x_window)
        harness.interact.click_at(x + width // 2, y + height * 2 // 3)

    def answer(self, button):
        dialog = downloads.wait_for_dialog(self.app, "Permission")
        texts = " ".join(downloads.dialog_texts(dialog))
        downloads.press(dialog, button)
        downloads.wait_gone(self.app, "Permission")
        return texts

    def test_a_location_request_asks_naming_the_site_and_deny_gives_the_page_its_error(self):
        self.open_asking_page("/where.html")
        texts = self.answer("Deny")
        self.assertIn(SITE, texts)
        self.assertIn("location", texts)
        harness.wait_for(lambda: self.window.caption() == f"location error {PERMISSION_DENIED}",
                         10, "the page's error callback")

    def test_the_same_site_is_not_asked_twice(self):
        self.open_asking_page("/where.html")
        self.answer("Deny")
        harness.wait_for(lambda: self.window.caption().startswith("location error"), 10,
                         "the page's error callback")
        self.open_asking_page("/where.html", "?again")
        harness.wait_for(lambda: self.window.caption() == f"location error {PERMISSION_DENIED}",
                         10, "the denial remembered")
        downloads.settle()
        self.assertEqual(downloads.dialogs_named(self.app, "Permission"), [])

    def test_a_page_in_a_new_window_asks_as_well(self):
        self.window.go_to(self.pages.url("/opener.html"))
        self.window.wait_for_page("Opener", self.pages.url("/opener.html"))
        x, y, width, height = harness.xwindows.geometry(self.window.x_window)
        harness.interact.click_at(x + width // 2, y + height * 2 // 3)
        self.pages.wait_for_request("/where.html")
        self.assertIn(SITE, self.answer("Deny"))
        harness.wait_for(lambda: self.program.x_window(f"location error {PERMISSION_DENIED}"),
                         10, "the new window's page to hear the denial")

    def test_allow_reaches_the_page(self):
        self.click_to_ask_for_notifications()
        texts = self.answer("Allow")
        self.assertIn(SITE, texts)
        self.assertIn("notifications", texts)
        harness.wait_for(lambda: self.window.caption() == "notifications granted", 10,
                         "the page to hear the permission was granted")

    def test_closing_the_dialog_denies(self):
        self.click_to_ask_for_notifications()
        downloads.wait_for_dialog(self.app, "Permission")
        harness.interact.close_with_keyboard(self.program.x_window("Permission"))
        downloads.wait_gone(self.app, "Permission")
        harness.wait_for(lambda: self.window.caption() == "notifications denied", 10,
                         "the page to hear the permission was denied")


if __name__ == "__main__":
    unittest.main()
