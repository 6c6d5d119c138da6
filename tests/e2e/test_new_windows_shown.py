"""Windows a page opens, as they are shown and used: links the user opens in a new window,
Ctrl+W, the windows' address line, and their painting."""

import unittest

import harness
from harness import accessibility, interact, screen, xwindows
from new_window_case import PAGE_COLOUR, NewWindowCase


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
