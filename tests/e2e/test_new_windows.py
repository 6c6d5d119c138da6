"""Pages that open windows: a link's target, window.open from a click, window features,
window.close(), pop-ups without a click, closing the main window with such windows, links
opened in a new window by the user, the windows' address line, Ctrl+W, and their painting."""

import socket
import unittest

import harness
from harness import accessibility, interact, screen, xwindows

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


class OpenTest(NewWindowCase):
    def test_a_link_target_and_a_window_open_click_each_give_one_window(self):
        for path, title in (("/blank-link.html", "Link page"), ("/open-click.html", "Open page")):
            with self.subTest(opener=path):
                self.open_page(path, title)
                opened = self.pages.requested_paths().count("/opener?true")
                self.click_in_page(self.window.x_window)
                popup = self.wait_for_one_new_window("Popup")
                if path == "/open-click.html":
                    self.pages.wait_for_request("/opener?true", count=opened + 1)
                self.assertEqual((title, self.pages.url(path)),
                                 (self.window.caption(), self.window.address()),
                                 "the main window's caption and box")
                self.assertFalse(self.window.is_enabled("Forward"))
                # window.close() of the page closes its window.
                self.click_in_page(popup)
                harness.wait_for(lambda: self.new_windows() == [], 15, "the window to close")
                self.assertTrue(self.program.is_running())

    def test_window_features_give_the_size(self):
        self.open_page("/open-sized.html", "Sized opener")
        self.click_in_page(self.window.x_window)
        popup = self.wait_for_one_new_window("Popup")
        _, _, width, height = xwindows.geometry(popup)
        self.assertEqual((500, 350), (width, height))

    def test_a_window_without_features_gets_a_usable_size_and_the_icon(self):
        self.open_page("/blank-link.html", "Link page")
        self.click_in_page(self.window.x_window)
        popup = self.wait_for_one_new_window("Popup")
        _, _, width, height = xwindows.geometry(popup)
        self.assertGreaterEqual(width, 640)
        self.assertGreaterEqual(height, 480)
        icon = harness.run_tool(["xprop", "-id", str(popup), "_NET_WM_ICON"])
        self.assertIn("_NET_WM_ICON(CARDINAL)", icon)

    def test_window_open_in_a_loop_from_the_load_handler_opens_nothing(self):
        self.open_page("/open-loop.html", "Loop page")
        self.pages.wait_for_request("/loop-done")
        self.window.settle()
        self.assertEqual([], self.new_windows())
        self.assertNotIn("/looped.html", self.pages.requested_paths())

    def test_a_failed_load_in_a_new_window_shows_the_error_page_there(self):
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
        self.pages.set_page("/failing-link.html", page(
            "Failing link", f'<a id="it" href="http://127.0.0.1:{port}/" target="_blank">x</a>'))
        self.open_page("/failing-link.html", "Failing link")
        self.click_in_page(self.window.x_window)
        self.wait_for_one_new_window("127.0.0.1")
        self.assertEqual("Failing link", self.window.caption())

    def test_closing_the_main_window_ends_the_program_and_its_windows(self):
        self.open_page("/blank-link.html", "Link page")
        self.click_in_page(self.window.x_window)
        self.wait_for_one_new_window("Popup")
        interact.click_close_box(self.window.x_window)
        self.assertEqual(0, self.program.wait_exit(30))


class OpenedByTheUserTest(NewWindowCase):
    def test_middle_ctrl_and_shift_click_open_the_link_in_one_window_and_the_page_stays(self):
        for how in ("middle", "ctrl", "shift"):
            with self.subTest(click=how):
                self.open_page("/plain-link.html", "Plain link")
                pane = accessibility.find(self.window.application, None, "Web page")
                left, top, _, _ = accessibility.extents(pane)
                loads = self.pages.requested_paths().count("/plain-link.html")
                interact.move_pointer(left + 100, top + 100)
                if how == "middle":
                    harness.run_tool(["xdotool", "click", "2"])
                else:
                    harness.run_tool(["xdotool", "keydown", how, "click", "1", "keyup", how])
                popup = self.wait_for_one_new_window("Linked")
                self.assertEqual(("Plain link", self.pages.url("/plain-link.html")),
                                 (self.window.caption(), self.window.address()),
                                 "the page clicked from stays")
                self.assertEqual(loads, self.pages.requested_paths().count("/plain-link.html"),
                                 "the page was not loaded again")
                interact.activate(popup)
                interact.key("ctrl+w")
                harness.wait_for(lambda: self.new_windows() == [], 15, "Ctrl+W to close it")


class AddressLineTest(NewWindowCase):
    def test_the_address_line_follows_every_navigation_and_says_when_not_secure(self):
        self.open_page("/open-link-popup.html", "Opens a linking popup")
        self.click_in_page(self.window.x_window)
        popup = self.wait_for_one_new_window("Popup with link")
        self.assertEqual(self.pages.url("/popup-with-link.html"),
                         self.popup_address("Popup with link"))
        self.assertTrue(self.shows_insecure_sign("Popup with link"), "http: is not secure")
        # A link followed inside the window, then back in its history by the keyboard.
        self.click_in_page(popup)
        harness.wait_for(lambda: xwindows.caption(popup) == "Linked", 15, "the linked page")
        harness.wait_for(lambda: self.popup_address("Linked") == self.pages.url("/linked.html"),
                         10, "the address line to follow the link")
        interact.key("alt+Left")
        harness.wait_for(lambda: xwindows.caption(popup) == "Popup with link", 15, "back")
        harness.wait_for(lambda: self.popup_address("Popup with link") ==
                         self.pages.url("/popup-with-link.html"), 10, "the line to follow back")

    def test_the_host_is_set_apart(self):
        self.open_page("/blank-link.html", "Link page")
        self.click_in_page(self.window.x_window)
        self.wait_for_one_new_window("Popup")
        line = accessibility.find(self.program.window("Popup"), "label", "Address")
        address = accessibility.text(line)
        start = address.index("127.0.0.1")
        weight = lambda offset: dict(  # noqa: E731
            harness.accessibility.Atspi.Text.get_attribute_run(line, offset, True)[0]
        ).get("weight")
        self.assertEqual(("700", "400"), (weight(start), weight(0)), "the host in bold alone")


class PaintingTest(NewWindowCase):
    def painted(self, window):
        x, y, width, height = xwindows.geometry(window)
        return all(pixel == PAGE_COLOUR for pixel in
                   screen.area_rgb(x + width // 2 - 10, y + height // 2 - 10, 20, 20))

    def test_twenty_windows_in_a_row_each_show_their_page(self):
        self.open_page("/noopener.html", "Noopener")
        opened = []
        for number in range(20):
            interact.activate(self.window.x_window)
            self.click_in_page(self.window.x_window)
            window = harness.wait_for(
                lambda: next((w for w in self.new_windows() if w not in opened), None), 15,
                f"window {number + 1}")
            opened.append(window)
            harness.wait_for(lambda: xwindows.caption(window) == "Coloured", 15, "its title")
            harness.wait_for(lambda: self.painted(window), 15,
                             f"window {number + 1} to show its page's colour")


if __name__ == "__main__":
    unittest.main()
