"""A case that starts the program at its start page and opens pages whose elements sit at
known places from the page's top left corner."""

import harness
from harness import accessibility

START_TITLE = "Start"


class PageCase(harness.E2ECase):
    PAGES = {}  # the pages served, with the start page titled START_TITLE

    def setUp(self):
        super().setUp()
        self.start_at_start_page(self.PAGES, START_TITLE)
        self.app = self.window.application

    def open_page(self, path, title):
        """Opens the page in the main window; returns the screen position of its top left
        corner."""
        self.window.go_to(self.pages.url(path))
        self.window.wait_for_page(title, self.pages.url(path))
        pane = accessibility.find(self.app, None, "Web page")
        return accessibility.extents(pane)[:2]
