"""The web pane's own keys, pointer buttons and context menu, pressed as a person does with
the focus in the page: find in page, zoom, print, reload, history, the web inspector; and a
page that takes a key for itself keeps it."""

import glob
import os
import struct
import unittest
import urllib.parse
import zlib

import harness
from harness import accessibility, downloads, interact, xwindows

START_TITLE = "Start"
START_TIMEOUT_S = 30.0
# Each key the page receives is told to the server, so a case knows the page has the focus;
# and so is each time the page is ready to hear keys.
KEY_REPORTER = ("<script>addEventListener('keydown', e => fetch('/key?' + e.key));"
                "addEventListener('focus', () => fetch('/focus'));"
                "fetch('/ready');</script>")
# The page's width in CSS pixels as its title: page zoom narrows it.
def width_in_title(prefix="width"):
    return (f"<script>const show = () => document.title = '{prefix} ' + innerWidth;"
            "show(); setInterval(show, 50);</script>")


WIDTH_IN_TITLE = width_in_title()
FRUIT = "<p>An Apple a day.</p><p>apple pie</p><p>Pineapple? APPLE!</p><p>pear</p>"


def width_of(caption):
    """The width at the end of a caption such as "width 1903" or "B width 1903"."""
    words = caption.split()
    return int(words[-1]) if len(words) > 1 and words[-2] == "width" else None


class PageKeysCase(harness.E2ECase):
    """Starts the program at a start page of `start_body` and puts the focus in the page."""
    start_body = KEY_REPORTER
    more_pages = {}

    def setUp(self):
        super().setUp()
        pages = {harness.START_PAGE_PATH: harness.html_page(START_TITLE, self.start_body),
                 "/b.html": harness.html_page("Page B", KEY_REPORTER)}
        pages.update(self.more_pages)
        self.pages = self.serve_pages(pages)
        self.program = self.start_program(env=self.program_environment())
        self.window = harness.MainWindow(self.program.pid)
        self.app = self.window.application
        self.start_url = self.pages.url(harness.START_PAGE_PATH)
        self.wait_for_start_page()
        self.focus_page()

    def wait_for_start_page(self):
        self.window.wait_for_page(START_TITLE, self.start_url, timeout=START_TIMEOUT_S)

    def program_environment(self):
        return None

    def pane(self):
        return accessibility.find(self.app, None, "Web page")

    def focus_page(self):
        """Clicks into the page until it hears keys."""
        x, y, width, height = accessibility.extents(self.pane())
        interact.click_at(x + width // 2, y + height // 3)
        self.press_until_the_page_hears("Shift")

    def press_until_the_page_hears(self, key):
        """Presses key until the page hears it: its script may not listen yet when its title
        already shows."""
        seen = self.requests_of(f"/key?{key}")

        def heard():  # a timeout here counts as "not yet"
            interact.key(key)
            return self.pages.wait_for_request(f"/key?{key}", count=seen + 1, timeout=2)
        harness.wait_for(heard, 20, f"the page to hear {key}")

    def hide_the_bar(self, entry, hide):
        """Hides the find bar and sees the page take the keyboard back: the engine tells the
        page it has the focus a moment after the bar went, and under load the first key
        after that may still not reach the page (one in a few runs, beside busy loops)."""
        focused = self.requests_of("/focus")
        hide()
        harness.wait_for(lambda: not accessibility.is_showing(entry), 10, "the bar to hide")
        self.pages.wait_for_request("/focus", count=focused + 1)
        self.press_until_the_page_hears("Shift")

    def press_and_see_the_page_get(self, key):
        seen = self.pages.requested_paths().count(f"/key?{key}")
        interact.key(key)
        self.pages.wait_for_request(f"/key?{key}", count=seen + 1)

    def requests_of(self, path):
        return self.pages.requested_paths().count(path)


class FindTest(PageKeysCase):
    start_body = KEY_REPORTER + FRUIT

    def matches(self, text):
        return accessibility.find(self.app, "label", text)

    def test_ctrl_f_finds_as_you_type_enter_moves_on_escape_gives_the_page_the_focus(self):
        interact.key("ctrl+f")
        entry = accessibility.find(self.app, "text", "Find in page")
        interact.type_text("apple")
        self.matches("1 of 4")  # any letter case, inside words too
        interact.key("Return")
        self.matches("2 of 4")
        interact.key("Return", "Return", "Return")
        self.matches("1 of 4")  # round again
        interact.key("shift+Return")
        self.matches("4 of 4")
        interact.key("F3")
        self.matches("1 of 4")
        interact.key("shift+F3")
        self.matches("4 of 4")
        interact.type_text(" tart")
        self.matches("No matches")
        interact.key(*["BackSpace"] * 5)
        self.matches("1 of 4")
        self.hide_the_bar(entry, lambda: interact.key("Escape"))

    def test_the_bar_is_inside_the_pane_at_its_bottom_and_close_hides_it(self):
        interact.key("ctrl+f")
        entry = accessibility.find(self.app, "text", "Find in page")
        px, py, pwidth, pheight = accessibility.extents(self.pane())
        ex, ey, ewidth, eheight = accessibility.extents(entry)
        self.assertTrue(px <= ex and ex + ewidth <= px + pwidth, "inside the pane's width")
        self.assertTrue(py + pheight - 3 * eheight <= ey and ey + eheight <= py + pheight,
                        "at the pane's bottom")
        interact.type_text("pear")
        self.matches("1 of 1")
        close = accessibility.find(self.app, "push button", "Close")
        self.hide_the_bar(entry, lambda: interact.click_at(*accessibility.centre(close)))
        # Shown again by F3, it finds the same text again from the top.
        interact.key("F3")
        self.matches("1 of 1")
        # Shown again by Ctrl+F, what is typed replaces the text.
        interact.key("Escape")
        harness.wait_for(lambda: not accessibility.is_showing(entry), 10, "the bar to hide")
        interact.key("ctrl+f")
        interact.type_text("apple")
        self.matches("1 of 4")
        self.assertEqual("apple", accessibility.text(entry))


class ZoomTest(PageKeysCase):
    # The page goes to page B on "n", so the focus stays in the page.
    start_body = KEY_REPORTER + WIDTH_IN_TITLE + (
        "<script>addEventListener('keydown', e => {"
        " if (e.key == 'n') location = '/b.html'; });</script>")
    more_pages = {"/b.html": harness.html_page("B", KEY_REPORTER + width_in_title("B width"))}

    def wait_for_start_page(self):
        harness.wait_for(lambda: self.width() and self.window.address() == self.start_url,
                         START_TIMEOUT_S, "the start page with its width")

    def width(self):
        return width_of(self.window.caption())

    def wait_width(self, expected, what):
        return harness.wait_for(lambda: abs((self.width() or 0) - expected) <= 2 and self.width(),
                                10, f"{what}: width {expected}, shows {self.window.caption()!r}")

    def test_ctrl_plus_twice_then_ctrl_0_zooms_and_restores_the_whole_page(self):
        start = self.width()
        interact.key("ctrl+plus")
        self.wait_width(start / 1.1, "at 110 %")
        interact.key("ctrl+equal")
        self.wait_width(start / 1.25, "at 125 %")
        interact.key("ctrl+0")
        self.wait_width(start, "back at 100 %")
        interact.key("ctrl+minus")
        self.wait_width(start / 0.9, "at 90 %")

    def test_the_zoom_stays_across_navigations_and_ctrl_wheel_zooms_too(self):
        start = self.width()
        self.ctrl_wheel(4)
        self.wait_width(start / 1.1, "at 110 % by the wheel")
        interact.key("n")
        harness.wait_for(lambda: self.window.address() == self.pages.url("/b.html"), 10,
                         "page B")
        self.wait_width(start / 1.1, "page B at 110 %")
        interact.key("alt+Left")
        harness.wait_for(lambda: self.window.address() == self.start_url, 10, "back")
        self.wait_width(start / 1.1, "the start page again at 110 %")
        self.ctrl_wheel(5)
        self.ctrl_wheel(5)
        self.wait_width(start / 0.9, "at 90 % by the wheel")

    @staticmethod
    def ctrl_wheel(button):
        harness.run_tool(["xdotool", "keydown", "ctrl", "click", str(button), "keyup", "ctrl"])


class ReloadAndHistoryTest(PageKeysCase):
    # The page itself goes to the slow page on "n", so the focus stays in the page.
    start_body = KEY_REPORTER + ("<script>addEventListener('keydown', e => {"
                                 " if (e.key == 'n') location = '/slow.html'; });</script>")
    more_pages = {"/slow.html": harness.html_page("Slow page")}

    def test_f5_ctrl_r_and_shift_f5_reload_the_page_shift_f5_past_the_cache(self):
        for key in ["F5", "ctrl+r", "shift+F5", "ctrl+shift+r"]:
            with self.subTest(key=key):
                before = self.requests_of(harness.START_PAGE_PATH)
                ready = self.requests_of("/ready")
                interact.key(key)
                self.pages.wait_for_request(harness.START_PAGE_PATH, count=before + 1)
                self.pages.wait_for_request("/ready", count=ready + 1)
                self.window.wait_for_page(START_TITLE, self.start_url)
                last = self.pages.requests[-1] if self.pages.requests else None
                bypassing = "shift" in key
                self.assertEqual(bypassing, "no-cache" in str(last.headers.get("Cache-Control")),
                                 f"{key}: {last.headers}")
                self.press_and_see_the_page_get("Shift")  # the page still has the focus

    def test_alt_left_alt_right_and_the_side_buttons_move_as_the_toolbar_does(self):
        b_url = self.pages.url("/b.html")
        self.window.go_to(b_url)
        self.window.wait_for_page("Page B", b_url)
        self.focus_page()
        steps = [("key", "alt+Left", START_TITLE, self.start_url, False, True),
                 ("key", "alt+Right", "Page B", b_url, True, False),
                 ("button", "8", START_TITLE, self.start_url, False, True),
                 ("button", "9", "Page B", b_url, True, False)]
        for kind, what, title, address, back, forward in steps:
            with self.subTest(what=what):
                if kind == "key":
                    interact.key(what)
                else:
                    interact.click_at(*interact.pointer_location(), button=int(what))
                self.window.wait_for_page(title, address)
                harness.wait_for(lambda: self.window.enabled_states(["Back", "Forward"]) ==
                                 {"Back": back, "Forward": forward}, 10, "Back and Forward")

    def test_escape_stops_a_page_that_is_loading(self):
        self.pages.hold("/slow.html")
        interact.key("n")
        self.pages.wait_for_request("/slow.html")
        interact.key("Escape")
        # Released only once the load is given up: an answer already on its way would show.
        self.pages.wait_until_abandoned("/slow.html")
        self.pages.release("/slow.html")
        self.window.settle()
        self.assertEqual((START_TITLE, self.start_url), (self.window.caption(),
                                                          self.window.address()))
        self.press_and_see_the_page_get("Shift")


# Every key the page gets it keeps: preventDefault.
KEEPS_KEYS = ("<script>addEventListener('keydown', e => { fetch('/key?' + e.key);"
              " e.preventDefault(); });</script>")


class PageKeepsItsKeysTest(PageKeysCase):
    start_body = KEEPS_KEYS
    more_pages = {"/b.html": harness.html_page("Page B", KEEPS_KEYS)}

    def test_a_page_that_takes_f5_and_ctrl_r_keeps_them(self):
        b_url = self.pages.url("/b.html")
        self.window.go_to(b_url)
        self.window.wait_for_page("Page B", b_url)
        self.focus_page()
        requests = self.requests_of("/b.html")
        for key, seen in [("F5", "F5"), ("ctrl+r", "r"), ("shift+F5", "F5")]:
            self.press_and_see_the_page_get_as(key, seen)
        self.window.settle()
        self.assertEqual(requests, self.requests_of("/b.html"), "no reload")
        self.assertEqual(("Page B", b_url), (self.window.caption(), self.window.address()))

    def test_ctrl_f_belongs_to_the_browser_even_so(self):
        interact.key("ctrl+f")
        accessibility.find(self.app, "text", "Find in page")
        self.window.settle()
        self.assertNotIn("/key?f", self.pages.requested_paths(), "the page never saw it")

    def press_and_see_the_page_get_as(self, key, seen):
        count = self.requests_of(f"/key?{seen}")
        interact.key(key)
        self.pages.wait_for_request(f"/key?{seen}", count=count + 1)


HEIGHT_IN_TITLE = ("<script>const show = () => document.title = 'height ' + innerHeight;"
                   "show(); setInterval(show, 50);</script>")


class InspectorTest(PageKeysCase):
    """WebKit's inspector opens docked below the page, as WebKit shows it by default (its own
    buttons detach it into a window): the page grows shorter."""
    start_body = KEY_REPORTER + HEIGHT_IN_TITLE

    def height(self):
        caption = self.window.caption()
        return int(caption.split()[-1]) if caption.startswith("height ") else None

    def wait_for_start_page(self):
        harness.wait_for(lambda: self.height() and self.window.address() == self.start_url,
                         START_TIMEOUT_S, "the start page with its height")

    def inspector_opens_and_closes_on(self, key):
        full = self.height()
        interact.key(key)
        harness.wait_for(lambda: self.height() < full * 0.9, 30,
                         f"the inspector to take room from the page of height {full}")
        # Pressed again wherever the focus went, the key closes it.
        interact.key(key)
        harness.wait_for(lambda: self.height() == full, 30,
                         f"the inspector to close and the page to be {full} high again")

    def test_f12_opens_and_closes_the_web_inspector(self):
        self.inspector_opens_and_closes_on("F12")

    def test_ctrl_shift_i_opens_and_closes_the_web_inspector(self):
        self.inspector_opens_and_closes_on("ctrl+shift+i")


def pdf_files_under(*folders):
    """The PDF files written in full under the folders."""
    found = []
    for folder in filter(None, folders):
        for path in glob.glob(os.path.join(folder, "**", "*.pdf"), recursive=True):
            with open(path, "rb") as pdf:
                if pdf.read(5) == b"%PDF-" and b"%%EOF" in pdf.read()[-64:]:
                    found.append(path)
    return found


class PrintTest(PageKeysCase):
    start_body = KEY_REPORTER + "<p>Printed words</p>"

    def test_ctrl_p_opens_the_print_dialog_and_prints_the_page_to_a_pdf_file(self):
        interact.key("ctrl+p")
        dialog = accessibility.find(self.app, "dialog", "Print", timeout=20)
        interact.click_at(*accessibility.centre(accessibility.find(dialog, "table cell",
                                                                   "Print to File")))
        button = accessibility.find(dialog, "push button", "Print")
        harness.wait_for(lambda: accessibility.is_enabled(button), 10, "Print to be enabled")
        title = self.window.caption()
        interact.click_at(*accessibility.centre(button))
        # Named after the page, in the download folder (GTK alone would write output.pdf in
        # the working folder).
        expected = os.path.join(self.profile_home, "Downloads", f"{title}.pdf")
        folders = [str(self.profile_home), os.getcwd(), self.program.folder]
        harness.wait_for(lambda: expected in pdf_files_under(*folders), 30,
                         f"{expected} (PDF files: {pdf_files_under(*folders)})")
        harness.wait_for(lambda: not accessibility.is_showing(dialog), 10, "the dialog to go")


LINK_AND_FIELD = ("<p><a href='/b.html' style='font-size:40px'>Link to B</a></p>"
                  "<p><input style='width:400px; height:40px'"
                  " oninput=\"fetch('/typed?' + encodeURIComponent(this.value))\"></p>")


class MenuCase(PageKeysCase):
    """A page whose height is its title, and its context menus."""

    def wait_for_start_page(self):
        harness.wait_for(lambda: self.window.caption().startswith("height ")
                         and self.window.address() == self.start_url,
                         START_TIMEOUT_S, "the start page")

    def menu_at(self, x, y):
        """Right-clicks at (x, y) in the pane; the shown menu's entries."""
        px, py, _, _ = accessibility.extents(self.pane())
        interact.click_at(px + x, py + y, button=3)
        menu = harness.wait_for(lambda: next(iter(accessibility.find_all(
            self.app, "menu", None, showing=True)), None), 10, "a context menu")
        return [accessibility.name(item) for item in accessibility.children(menu)
                if accessibility.role(item) in ("menu item", "menu")]

    def choose(self, entry):
        interact.click_at(*accessibility.centre(accessibility.find(self.app, "menu item",
                                                                   entry)))

    def wait_menu_closed(self):
        harness.wait_for(lambda: not accessibility.find_all(self.app, "menu", None, showing=True),
                         10, "the menu to close")


class ContextMenuTest(MenuCase):
    start_body = KEY_REPORTER + LINK_AND_FIELD + HEIGHT_IN_TITLE

    def test_the_pages_menu_offers_only_what_works_and_its_history_follows_the_toolbar(self):
        self.assertEqual(["Reload", "Inspect Element"], self.menu_at(900, 500),
                         "no Back or Forward to go to")
        before = self.requests_of(harness.START_PAGE_PATH)
        self.choose("Reload")
        self.pages.wait_for_request(harness.START_PAGE_PATH, count=before + 1)
        b_url = self.pages.url("/b.html")
        self.window.go_to(b_url)
        self.window.wait_for_page("Page B", b_url)
        self.assertEqual(["Back", "Reload", "Inspect Element"], self.menu_at(900, 500))
        self.choose("Back")
        harness.wait_for(lambda: self.window.address() == self.start_url, 10, "the start page")
        harness.wait_for(lambda: self.window.enabled_states(["Back", "Forward"]) ==
                         {"Back": False, "Forward": True}, 10, "Back off, Forward on")
        self.assertEqual(["Forward", "Reload", "Inspect Element"], self.menu_at(900, 500))
        self.choose("Forward")
        self.window.wait_for_page("Page B", b_url)

    def test_a_links_address_copied_from_its_menu_pastes_into_a_field_from_the_fields_menu(self):
        entries = self.menu_at(40, 30)
        for entry in ["Open Link", "Download Linked File", "Copy Link Location",
                      "Inspect Element"]:
            self.assertIn(entry, entries)
        self.choose("Copy Link Location")
        self.wait_menu_closed()
        entries = self.menu_at(100, 100)
        self.assertIn("Paste", entries)
        self.assertNotIn("Copy", entries, "nothing selected to copy")
        self.choose("Paste")
        self.pages.wait_for_request("/typed?" + urllib.parse.quote(self.pages.url("/b.html"),
                                                                   safe=""))

    def test_inspect_element_opens_the_inspector(self):
        full = int(self.window.caption().split()[-1])
        self.menu_at(40, 30)
        self.choose("Inspect Element")
        harness.wait_for(lambda: int(self.window.caption().split()[-1]) < full * 0.9, 30,
                         "the inspector to take room from the page")


def size_in_title(prefix):
    return (f"<script>const show = () => document.title = '{prefix} ' + innerWidth + 'x' +"
            " innerHeight; show(); setInterval(show, 50);</script>")


def size_of(caption):
    """(width, height) at the end of a caption such as "W 800x600"."""
    try:
        width, height = caption.split()[-1].split("x")
        return int(width), int(height)
    except ValueError:
        return None


NEW_WINDOW_PAGE = KEY_REPORTER + FRUIT + size_in_title("W") + (
    "<script>addEventListener('keydown', e => {"
    " if (e.key == 'n') location = '/w2.html'; });</script>")


class NewWindowTest(PageKeysCase):
    """The same keys in a window a page opened (a plain window holding only a view)."""
    start_body = (KEY_REPORTER + size_in_title("Main") +
                  "<a href='/w1.html' target='_blank' style='font-size:40px'>New window</a>")
    more_pages = {"/w1.html": harness.html_page("W", NEW_WINDOW_PAGE),
                  "/w2.html": harness.html_page("W2", KEY_REPORTER + size_in_title("W2"))}

    def wait_for_start_page(self):
        harness.wait_for(lambda: size_of(self.window.caption())
                         and self.window.address() == self.start_url,
                         START_TIMEOUT_S, "the start page with its size")

    def open_window(self):
        px, py, _, _ = accessibility.extents(self.pane())
        interact.click_at(px + 60, py + 30)
        window = harness.wait_for(lambda: next(iter(self.new_windows()), None), 15,
                                  "a new window")
        harness.wait_for(lambda: xwindows.caption(window).startswith("W "), 15, "its page")
        x, y, width, height = xwindows.geometry(window)
        interact.click_at(x + width // 2, y + height // 2)
        self.press_until_the_page_hears("Shift")
        return window

    def size(self, window):
        return size_of(xwindows.caption(window))

    def test_find_zoom_reload_history_print_and_inspector_in_a_new_window(self):
        main_caption = self.window.caption()
        window = self.open_window()
        width, height = self.size(window)
        with self.subTest("zoom, that window's only"):
            interact.key("ctrl+plus", "ctrl+plus")
            harness.wait_for(lambda: abs(self.size(window)[0] - width / 1.25) <= 2, 10,
                             "the new window at 125 %")
            self.assertEqual(main_caption, self.window.caption(), "the main page unzoomed")
            interact.key("ctrl+0")
            harness.wait_for(lambda: self.size(window) == (width, height), 10, "100 %")
        with self.subTest("find"):
            interact.key("ctrl+f")
            entry = accessibility.find(self.app, "text", "Find in page")
            interact.type_text("apple")
            accessibility.find(self.app, "label", "1 of 4")
            interact.key("Return")
            accessibility.find(self.app, "label", "2 of 4")
            self.hide_the_bar(entry, lambda: interact.key("Escape"))
        with self.subTest("reload"):
            before = self.requests_of("/w1.html")
            ready = self.requests_of("/ready")
            interact.key("F5")
            self.pages.wait_for_request("/w1.html", count=before + 1)
            self.pages.wait_for_request("/ready", count=ready + 1)
        with self.subTest("history"):
            interact.key("n")
            harness.wait_for(lambda: xwindows.caption(window).startswith("W2 "), 10, "page W2")
            self.press_until_the_page_hears("Shift")
            interact.key("alt+Left")
            harness.wait_for(lambda: xwindows.caption(window).startswith("W "), 10, "back")
            self.assertFalse(self.window.is_enabled("Back"), "the main window's history")
        with self.subTest("print"):
            interact.key("ctrl+p")
            dialog = accessibility.find(self.app, "dialog", "Print", timeout=20)
            interact.key("Escape")
            harness.wait_for(lambda: not accessibility.is_showing(dialog), 10, "no dialog")
        with self.subTest("inspector"):
            self.press_until_the_page_hears("Shift")
            full = self.size(window)[1]
            interact.key("F12")
            harness.wait_for(lambda: self.size(window)[1] < full * 0.9, 30,
                             "the inspector to take room from the page")
        self.assertEqual(main_caption, self.window.caption())

    def test_open_link_in_new_window_is_offered_and_opens_one(self):
        px, py, _, _ = accessibility.extents(self.pane())
        interact.click_at(px + 60, py + 30, button=3)
        item = accessibility.find(self.app, "menu item", "Open Link in New Window")
        interact.click_at(*accessibility.centre(item))
        harness.wait_for(lambda: self.new_windows(), 15, "a new window")
        self.window.settle()
        self.assertEqual(1, len(self.new_windows()), "exactly one new window")
        self.assertTrue(self.program.is_running())
        self.assertTrue(xwindows.caption(self.new_windows()[0]).startswith("W "))

    def new_windows(self):
        return [w for w in self.program.visible_top_levels() if w != self.window.x_window]


def png_image(width, height):
    """A grey PNG image."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    rows = b"".join(b"\0" + b"\x80" * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


IMAGE = png_image(300, 200)


SAVE_IMAGE_AS = "Save Image As\u2026"


class ImageMenuTest(MenuCase):
    start_body = (KEY_REPORTER + HEIGHT_IN_TITLE +
                  "<img src='/grey.png' style='display:block; width:300px; height:200px'>"
                  "<p><input style='width:400px; height:40px'"
                  " oninput=\"fetch('/typed?' + encodeURIComponent(this.value))\"></p>")
    more_pages = {"/grey.png": (200, "image/png", IMAGE)}

    def program_environment(self):
        self.home = downloads.Home()
        return self.home.environment()

    def test_save_image_and_copy_image_address_work(self):
        entries = self.menu_at(150, 100)
        for entry in [SAVE_IMAGE_AS, "Copy Image", "Copy Image Address", "Inspect Element"]:
            self.assertIn(entry, entries)
        self.choose("Copy Image Address")
        self.wait_menu_closed()
        self.menu_at(100, 230)
        self.choose("Paste")
        self.pages.wait_for_request("/typed?" + urllib.parse.quote(self.pages.url("/grey.png"),
                                                                   safe=""))
        self.menu_at(150, 100)
        self.choose(SAVE_IMAGE_AS)
        # It asks where: a file chooser with the image's name, opened in the download folder.
        chooser = accessibility.find(self.app, "file chooser", "Save Image As", timeout=20)
        harness.wait_for(lambda: "grey.png" in [
            accessibility.text(entry) for entry in accessibility.find_all(chooser, "text")],
            10, "the image's name in the chooser")
        self.assertEqual({}, self.home.files())
        interact.key("Return")
        harness.wait_for(lambda: self.home.files().get("grey.png") == IMAGE, 20,
                         f"the image saved in {self.home.downloads}")
