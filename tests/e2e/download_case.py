"""The set-up the download cases share: a home of their own, the pages a download comes from,
and the program started at the start page."""

import harness
from harness import accessibility, interact, xwindows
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

    def click_in_page(self, button=1):
        x, y, width, height = xwindows.geometry(self.window.x_window)
        interact.click_at(x + width // 2, y + height * 2 // 3, button=button)

    def choose_in_page_menu(self, label):
        """Opens the page's context menu over the link and clicks the item named label."""
        self.click_in_page(button=3)
        item = accessibility.find(self.app, "menu item", label, timeout=20)
        interact.click_at(*accessibility.centre(item))
