"""HTTP authentication asks for a user name and password, naming the site and its realm."""

import base64
import unittest

import harness
from harness import accessibility, downloads, interact
from harness.downloads import Home

START_TITLE = "Start"
SITE = f"http://127.0.0.1:{harness.START_PAGE_PORT}"
REALM = "Tamlo test realm"
USER, PASSWORD = "ann", "s3cret pass"


def secret_page(headers):
    expected = "Basic " + base64.b64encode(f"{USER}:{PASSWORD}".encode()).decode()
    if headers.get("Authorization") == expected:
        return harness.html_page("Secret page", "Welcome")
    return (401, "text/html; charset=utf-8", harness.html_page("Refused by the server"),
            {"WWW-Authenticate": f'Basic realm="{REALM}"'})


class AuthenticationTest(harness.E2ECase):
    def setUp(self):
        super().setUp()
        self.start_at_start_page({harness.START_PAGE_PATH: harness.html_page(START_TITLE),
                                  "/secret.html": secret_page}, START_TITLE,
                                 env=Home().environment())
        self.app = self.window.application
        self.window.go_to(self.pages.url("/secret.html"))
        self.dialog = downloads.wait_for_dialog(self.app, "Authentication Required")

    def type_into(self, role, name, text):
        entry = accessibility.find(self.dialog, role, name)
        interact.click_at(*accessibility.centre(entry))
        # Keys typed before the dialog's window takes the focus go to the main window.
        harness.wait_for(lambda: "focused" in accessibility.states(entry), 10,
                         f"the dialog's {name} box to take the focus")
        interact.type_text(text)

    def test_the_dialog_names_the_site_and_realm_and_the_right_password_shows_the_page(self):
        texts = " ".join(downloads.dialog_texts(self.dialog))
        self.assertIn(SITE, texts)
        self.assertIn(REALM, texts)
        self.assertIn("the password will be sent unencrypted", texts)
        self.type_into("text", "User name", USER)
        self.type_into("password text", "Password", PASSWORD)
        downloads.press(self.dialog, "Log In")
        self.window.wait_for_page("Secret page", self.pages.url("/secret.html"))

    def test_a_refused_password_asks_again_saying_so_and_keeps_the_user_name(self):
        self.type_into("text", "User name", USER)
        self.type_into("password text", "Password", "wrong")
        downloads.press(self.dialog, "Log In")
        harness.wait_for(lambda: any("refused" in text for dialog in downloads.dialogs_named(
            self.app, "Authentication Required") for text in downloads.dialog_texts(dialog)),
            10, "the dialog again, saying the password was refused")
        self.dialog = downloads.wait_for_dialog(self.app, "Authentication Required")
        self.type_into("password text", "Password", PASSWORD)
        downloads.press(self.dialog, "Log In")
        self.window.wait_for_page("Secret page", self.pages.url("/secret.html"))

    def test_cancel_shows_the_servers_answer(self):
        downloads.press(self.dialog, "Cancel")
        downloads.wait_gone(self.app, "Authentication Required")
        harness.wait_for(lambda: self.window.caption() == "Refused by the server", 10,
                         "the server's own answer")


if __name__ == "__main__":
    unittest.main()
