"""The favourites' links without the mouse: Ctrl+Enter on the link at the caret, the context
menu's Open Link and Copy Link Address, and the list's links as a screen reader finds them
(the text's AT-SPI hypertext: each link's range, address and activate action)."""

import unittest

import harness
from gi.repository import Atspi, Gio, GLib
from harness import accessibility, favourites, interact, screen, xwindows

LINK_A = "http://127.0.0.1:47831/a.html"
LINK_B = "http://127.0.0.1:47831/b.html"
PAGES = {
    harness.START_PAGE_PATH: harness.html_page("Start"),
    "/a.html": harness.html_page("Page A"),
    "/b.html": harness.html_page("Page B"),
}
NAMED_LINK_TEXT = "Page B here"
# A named link (its text is not its address), then an address on a line of its own.
LIST_RTF = ("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 12/18/26: See "
            "{\\field{\\*\\fldinst HYPERLINK \"" + LINK_B + "\"}"
            "{\\fldrslt {\\ul " + NAMED_LINK_TEXT + "}}} first.\\par " + LINK_A + "\\par}")


def accessibility_bus():
    session = Gio.bus_get_sync(Gio.BusType.SESSION)
    address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                None, GLib.VariantType("(s)"), 0, 5000, None).unpack()[0]
    return Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
        | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)


def link_action(bus, link, method, *args):
    """Calls a method of a hyperlink's Action interface (libatspi gives links no Action)."""
    signature = "(" + "i" * len(args) + ")"
    return bus.call_sync(link.app.bus_name, link.path, "org.a11y.atspi.Action", method,
                         GLib.Variant(signature, args) if args else None, None, 0, 10000,
                         None).unpack()


def luminance(rgb):
    def linear(channel):
        channel /= 255
        return channel / 12.92 if channel <= 0.04045 else ((channel + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    high, low = sorted((luminance(a), luminance(b)), reverse=True)
    return (high + 0.05) / (low + 0.05)


class FavouritesCase(harness.E2ECase):
    """Starts a copy whose favourites hold LIST_RTF, in THEME, and waits for its start
    page."""
    THEME = None

    def setUp(self):
        super().setUp()
        self.pages = self.serve_pages(PAGES)
        installed = harness.install_copy()
        (installed.parent / harness.FAVOURITES_FILE).write_text(LIST_RTF, encoding="latin-1")
        env = {"GTK_THEME": self.THEME} if self.THEME else None
        self.program = self.start_program(installed=installed, env=env)
        self.main = favourites.main_x_window(self.program)
        harness.wait_for(lambda: xwindows.caption(self.main) == "Start", 30, "the start page")

    def open_list(self):
        shown = favourites.open_favourites(self.program)
        harness.wait_for(lambda: LINK_A in shown.text(), 10, "the list's text")
        return shown

    def put_caret_in(self, shown, piece):
        """Clicks the character two before piece (a click on a link would open it), then
        moves the caret into piece with the keyboard."""
        start = shown.text().index(piece)
        interact.click_at(*favourites.character_centre(shown.list, start - 2))
        interact.key("Right", "Right", "Right", "Right")
        harness.wait_for(lambda: start < Atspi.Text.get_caret_offset(
            accessibility.fresh(shown.list)) < start + len(piece), 10, f"the caret in {piece!r}")

    def wait_for_page(self, path, title):
        favourites.wait_until_closed(self.program)
        self.pages.wait_for_request(path)
        harness.wait_for(lambda: xwindows.caption(self.main) == title, 10, f"the page {title!r}")



class FavouritesLinksTest(FavouritesCase):
    def test_ctrl_enter_opens_the_link_at_the_caret_as_a_click_does(self):
        for piece, path, title in ((LINK_A, "/a.html", "Page A"),
                                   (NAMED_LINK_TEXT, "/b.html", "Page B")):
            with self.subTest(link=piece):
                shown = self.open_list()
                self.put_caret_in(shown, piece)
                interact.key("ctrl+Return")
                self.wait_for_page(path, title)

    def test_the_context_menu_over_a_link_opens_it_or_copies_its_address(self):
        shown = self.open_list()
        self.put_caret_in(shown, NAMED_LINK_TEXT)
        interact.key("shift+F10")
        application = self.program.application()
        copy = accessibility.find(application, "menu item", "Copy Link Address")
        accessibility.find(application, "menu item", "Open Link")
        interact.click_at(*accessibility.centre(copy))
        interact.key("Escape")
        favourites.wait_until_closed(self.program)
        # The copied address, pasted into the address box.
        window = harness.MainWindow(self.program.pid)
        interact.click_at(*accessibility.centre(window.address_box()))
        interact.key("ctrl+a", "ctrl+v")
        harness.wait_for(lambda: window.address() == LINK_B, 10, "the pasted link address")

        shown = self.open_list()
        self.put_caret_in(shown, LINK_A)
        interact.key("shift+F10")
        interact.click_at(*accessibility.centre(
            accessibility.find(application, "menu item", "Open Link")))
        self.wait_for_page("/a.html", "Page A")

    def test_a_screen_reader_lists_the_links_with_their_addresses_and_follows_one(self):
        shown = self.open_list()
        text = shown.text()
        self.assertIn("Hypertext", accessibility.fresh(shown.list).get_interfaces())
        links = [Atspi.Hypertext.get_link(shown.list, i)
                 for i in range(Atspi.Hypertext.get_n_links(shown.list))]
        found = [(text[link.get_start_index():link.get_end_index()], link.get_uri(0))
                 for link in links]
        self.assertEqual([(NAMED_LINK_TEXT, LINK_B), (LINK_A, LINK_A)], found)
        for index, link in enumerate(links):
            self.assertEqual(index, Atspi.Hypertext.get_link_index(
                shown.list, link.get_start_index() + 1))
        self.assertEqual(-1, Atspi.Hypertext.get_link_index(shown.list, text.index("first")))
        bus = accessibility_bus()
        self.assertEqual(("activate",), link_action(bus, links[1], "GetName", 0))
        self.assertEqual((True,), link_action(bus, links[1], "DoAction", 0))
        self.wait_for_page("/a.html", "Page A")


class LinkColoursTest(FavouritesCase):
    """The links' colour on the screen, in the dark theme and then in the light one."""
    THEME = "Adwaita:dark"

    def link_and_background(self, shown, piece):
        """(link colour, background colour) of piece on the screen: the background is the
        area's commonest pixel, the link's colour the one farthest from it (its underline
        is drawn in the full colour)."""
        start = shown.text().index(piece)
        box = Atspi.Text.get_range_extents(accessibility.fresh(shown.list), start,
                                           start + len(piece), Atspi.CoordType.SCREEN)
        area = screen.area_rgb(box.x, box.y, box.width, box.height)
        background = max(set(area), key=area.count)
        return max(area, key=lambda pixel: contrast(pixel, background)), background

    def test_links_keep_a_contrast_of_4_5_with_the_list_in_dark_and_light_adwaita(self):
        for theme, dark in (("Adwaita:dark", True), ("Adwaita", False)):
            with self.subTest(theme=theme):
                if dark:  # the case's own program: started with the dark theme
                    program = self.program
                else:
                    program = self.start_program(installed=self.program.exe_path,
                                                 env={"GTK_THEME": theme})
                    favourites.main_x_window(program)
                shown = favourites.open_favourites(program)
                harness.wait_for(lambda: LINK_A in shown.text(), 10, "the list's text")
                for piece in (LINK_A, NAMED_LINK_TEXT):
                    link, background = self.link_and_background(shown, piece)
                    self.assertEqual(dark, luminance(background) < 0.2, background)
                    self.assertGreaterEqual(contrast(link, background), 4.5,
                                            f"{piece}: {link} on {background}")
                    self.assertGreater(link[2], link[0], f"a link is blue: {link}")
                shown.close_with_close_box()
                interact.click_close_box(favourites.main_x_window(program))
                self.assertEqual(0, program.wait_exit(timeout=15))


if __name__ == "__main__":
    unittest.main()
