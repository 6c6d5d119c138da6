"""The pages and the set-up the cases of windows a page opens share: the program started at
the start page, a click in a page's block, and the new windows counted."""

import harness
from harness import accessibility, interact, xwindows

START_TITLE = "Start"
# The colour of the page the painting case opens, as the screen shows it.
PAGE_COLOUR = (0x33, 0xAA, 0x77)
# Each page is one large block to click, at the top left of the page.
BLOCK = ("<style>body{margin:0}#it{position:absolute;left:0;top:0;width:400px;height:300px;"
         "display:block;background:#cde}</style>")


def page(title, element):
    return harness.html_page(title, BLOCK + element)


PAGES = {
    harness.START_PAGE_PATH: harness.html_page(START_TITLE),
    "/blank-link.html": page("Link page", '<a id="it" href="/popup.html" target="_blank">new</a>'),
    "/open-click.html": page(
        "Open page", "<div id=\"it\" onclick=\"window.open('/popup.html')\">open</div>"),
    "/open-sized.html": page(
        "Sized opener",
        "<div id=\"it\" onclick=\"window.open('/popup.html', '', 'width=500,height=350')\">"
        "open</div>"),
    "/popup.html": page(
        "Popup", "<div id=\"it\" onclick=\"fetch('/closing').then(() => window.close())\">"
        "close</div><script>onload = () => fetch('/opener?' + (window.opener !== null));"
        "</script>"),
    "/open-loop.html": harness.html_page(
        "Loop page", "<script>onload = () => { for (let i = 0; i < 20; i++) "
        "window.open('/looped.html'); fetch('/loop-done'); };</script>"),
    "/looped.html": harness.html_page("Looped"),
    "/plain-link.html": page("Plain link", '<a id="it" href="/linked.html">linked</a>'),
    "/linked.html": harness.html_page("Linked"),
    "/noopener.html": page(
        "Noopener", '<a id="it" href="/coloured.html" rel="noopener" target="_blank">x</a>'),
    "/coloured.html": harness.html_page(
        "Coloured", "<style>html,body{margin:0;height:100%;background:#33aa77}</style>"),
    "/popup-with-link.html": page("Popup with link", '<a id="it" href="/linked.html">on</a>'),
    "/open-link-popup.html": page(
        "Opens a linking popup",
        '<a id="it" href="/popup-with-link.html" target="_blank">new</a>'),
    # Filled in with a closed port by the case that uses it.
    "/failing-link.html": None,
}


class NewWindowCase(harness.E2ECase):
    def setUp(self):
        super().setUp()
        self.start_at_start_page(PAGES, START_TITLE)

    def open_page(self, path, title):
        self.window.go_to(self.pages.url(path))
        self.window.wait_for_page(title, self.pages.url(path))

    def click_in_page(self, x_window):
        """Clicks the page's block in the window (its web view fills the area below any
        toolbar; the block is at the page's top left)."""
        if x_window == self.window.x_window:
            pane = accessibility.find(self.window.application, None, "Web page")
            left, top, _, _ = accessibility.extents(pane)
        else:
            left, top, _, _ = xwindows.geometry(x_window)
        interact.click_at(left + 100, top + 100)

    def new_windows(self):
        return [window for window in self.program.visible_top_levels()
                if window != self.window.x_window]

    def popup_address(self, caption):
        line = accessibility.find(self.program.window(caption), "label", "Address")
        return accessibility.text(line)

    def shows_insecure_sign(self, caption):
        return bool(accessibility.find_all(self.program.window(caption), "label", "Not secure",
                                           showing=True))

    def wait_for_one_new_window(self, caption):
        window = harness.wait_for(lambda: next(iter(self.new_windows()), None), 15,
                                  "a new window")
        harness.wait_for(lambda: xwindows.caption(window) == caption, 15,
                         f"the new window captioned {caption!r}")
        self.window.settle()
        self.assertEqual([window], self.new_windows(), "exactly one new window")
        return window
