"""How the main window looks for every user: sizes and fonts at the desktop's resolution,
the cursor, dimmed disabled icons, the loading line, and the toolbar's order in every
locale."""

import hashlib
import unittest
from pathlib import Path

import harness
from harness import accessibility, favourites, interact, screen, xwindows
from gi.repository import Atspi

START_TITLE = "Start page"
SLOW_PATH = "/slow.html"
# The page asks for a crosshair over its top half and leaves the default cursor below.
START_PAGE = harness.html_page(
    START_TITLE, "<style>html, body { margin: 0; height: 100%; }</style>"
    "<div style='cursor: crosshair; height: 50%'>crosshair</div><p>default</p>")
TOOLBAR_ORDER = ["Back", "Stop", "Forward", "Refresh", "Go", "Home", "Add", "Favoritas"]


def set_x_resources(text):
    """Sets the X server's resources (as a desktop's settings do), or removes them all."""
    if text is None:
        harness.run_tool(["xrdb", "-remove"])
    else:
        harness.run_tool(["xrdb", "-merge"], input_text=text + "\n")


def character_height(accessible, offset=0):
    box = Atspi.Text.get_character_extents(accessibility.fresh(accessible), offset,
                                           Atspi.CoordType.SCREEN)
    return box.height


def inside(inner, outer):
    x, y, width, height = inner
    ox, oy, owidth, oheight = outer
    return ox <= x and oy <= y and x + width <= ox + owidth and y + height <= oy + oheight


def contrast(pixels):
    """How far the pixels lie from the first one (the background at the area's corner)."""
    background = pixels[0]
    return sum(abs(a - b) for pixel in pixels for a, b in zip(pixel, background))


class WindowDisplayTest(harness.E2ECase):
    def setUp(self):
        super().setUp()
        self.pages = self.serve_pages({harness.START_PAGE_PATH: START_PAGE,
                                       SLOW_PATH: harness.html_page("Slow page", "<p>Slow</p>")})

    def start(self, env=None, installed=None):
        program = self.start_program(env=env, installed=installed)
        window = harness.MainWindow(program.pid)
        window.wait_for_page(START_TITLE, self.pages.url(harness.START_PAGE_PATH))
        return program, window

    def measure(self, env):
        """Sizes of the window's parts, and of the text in the box and the favourites list."""
        interact.move_pointer(10, xwindows.screen_size()[1] - 10)  # away from the toolbar
        exe = harness.install_copy()
        Path(exe).with_name(harness.FAVOURITES_FILE).write_text("Example http://example.com/\n")
        program, window = self.start(env, exe)
        box = window.address_box()
        back = window.button("Back")
        sizes = {"Back button": tuple(accessibility.extents(back)[2:]),
                 "toolbar height": accessibility.extents(window.toolbar())[3],
                 "box text height": character_height(box)}
        self.assertTrue(inside(_box_of_character(box, 0), accessibility.extents(box)),
                        "the box's text clipped")
        # The box lies within the top panel, which is 75/38 times the toolbar's height.
        toolbar_top = accessibility.extents(window.toolbar())[1]
        self.assertLessEqual(sum(accessibility.extents(box)[1::2]),
                             toolbar_top + round(sizes["toolbar height"] * 75 / 38) + 1)
        home = window.button("Home")  # enabled, so its caption is drawn in full ink
        caption = harness.wait_for(lambda: _steady_caption_box(home), 10,
                                   "the caption apart from the icon, drawn without hover")
        sizes["caption height"] = caption[3]
        self.assertTrue(inside(caption, accessibility.extents(home)), "the caption clipped")
        shown = favourites.open_favourites(program)
        sizes["list text height"] = character_height(shown.list)
        program.stop()
        return sizes

    def test_sizes_and_text_follow_the_desktops_resolution_and_text_scale(self):
        normal = self.measure({})
        for setting in ("GDK_DPI_SCALE=1.5", "Xft.dpi: 144"):
            with self.subTest(setting=setting):
                if setting.startswith("Xft.dpi"):
                    set_x_resources(setting)
                    self.addCleanup(set_x_resources, None)
                    scaled = self.measure({})
                    set_x_resources(None)
                else:
                    name, value = setting.split("=")
                    scaled = self.measure({name: value})
                self.assert_one_and_a_half_times(normal, scaled)

    def assert_one_and_a_half_times(self, normal, scaled):
        self.assertEqual((54, 38), normal["Back button"])
        self.assertEqual((81, 57), scaled["Back button"])
        self.assertEqual(57, scaled["toolbar height"])
        for part in normal:
            if part in ("Back button", "toolbar height"):
                continue
            with self.subTest(part=part):
                self.assertAlmostEqual(1.5, scaled[part] / normal[part], delta=0.15,
                                       msg=f"{normal[part]} -> {scaled[part]}")

    def test_the_hand_shows_only_over_the_toolbar_and_the_page_gets_its_own_cursors(self):
        _, window = self.start()
        document = accessibility.find(window.application, "document web", START_TITLE)
        x, y, width, height = accessibility.extents(document)
        # Each place shows a cursor of its own; the page's comes from its web process, a
        # moment after the pointer arrives, so each is awaited as a change from the last.
        cursors, previous = {}, None
        for place, point in (("toolbar", accessibility.centre(window.button("Refresh"))),
                             ("page crosshair", (x + width // 2, y + height // 4)),
                             ("page default", (x + width // 2, y + height * 3 // 4))):
            interact.move_pointer(*point)
            cursors[place] = harness.wait_for(
                lambda: _steady_cursor_other_than(previous), 10,
                f"the cursor over the {place} to differ from {previous}")
            previous = cursors[place]
        self.assertNotEqual(cursors["toolbar"], cursors["page default"])
        interact.move_pointer(*accessibility.centre(window.button("Home")))
        harness.wait_for(lambda: _steady_cursor_other_than(None) == cursors["toolbar"], 10,
                         "the hand over another button")

    def test_disabled_buttons_show_their_icons_dimmed(self):
        _, window = self.start()
        back = window.button("Back")
        x, y, width, _ = accessibility.extents(back)
        icon_area = (x + width // 2 - 10, y, 20, 20)  # the icon sits above the caption
        disabled = screen.area_rgb(*icon_area)
        window.go_to(self.pages.url(SLOW_PATH))
        window.wait_for_page("Slow page", self.pages.url(SLOW_PATH))
        harness.wait_for(lambda: window.is_enabled("Back"), 10, "Back to be enabled")
        interact.move_pointer(10, xwindows.screen_size()[1] - 10)  # no hover highlight
        enabled = harness.wait_for(lambda: _changed(icon_area, disabled), 10,
                                   "the icon to change when Back is enabled")
        self.assertLess(contrast(disabled), contrast(enabled) * 0.75, "dimmed when disabled")

    def test_a_thin_line_shows_the_progress_of_a_slow_page_and_goes_when_it_is_loaded(self):
        _, window = self.start()
        line = accessibility.find_all(window.application, "progress bar", "Loading")
        self.assertTrue(line and not accessibility.is_showing(line[0]), "no line when loaded")
        document = accessibility.find(window.application, "document web", START_TITLE)
        self.pages.hold(SLOW_PATH)
        window.go_to(self.pages.url(SLOW_PATH))
        self.pages.wait_for_request(SLOW_PATH)
        shown = accessibility.find(window.application, "progress bar", "Loading", timeout=10)
        x, y, width, height = accessibility.extents(shown)
        px, py, pwidth, _ = accessibility.extents(document)
        self.assertEqual((px, py, pwidth), (x, y, width), "along the top edge of the page")
        self.assertLessEqual(height, 4)
        self.assertEqual(START_TITLE, window.caption())  # nothing else of the window changes
        self.assertFalse(window.is_enabled("Stop"))
        self.pages.release(SLOW_PATH)
        window.wait_for_page("Slow page", self.pages.url(SLOW_PATH))
        harness.wait_for(lambda: not accessibility.is_showing(shown), 10, "the line to go")

    def test_the_toolbar_keeps_its_order_in_a_right_to_left_locale(self):
        _, window = self.start({"LANG": "ar_EG.UTF-8", "LC_ALL": "ar_EG.UTF-8"})
        lefts = [accessibility.extents(window.button(caption))[0] for caption in TOOLBAR_ORDER]
        self.assertEqual(sorted(lefts), lefts, dict(zip(TOOLBAR_ORDER, lefts)))
        self.assertEqual(0, lefts[0], "Back at the left edge")


def _box_of_character(accessible, offset):
    box = Atspi.Text.get_character_extents(accessibility.fresh(accessible), offset,
                                           Atspi.CoordType.SCREEN)
    return box.x, box.y, box.width, box.height


def _ink_runs(area):
    """The runs of rows of the area that hold something drawn (not the background colour
    of the area's corner), as (first row, row count)."""
    x, y, width, height = area
    pixels = screen.area_rgb(*area)
    background = pixels[0]
    inked = [any(sum(abs(a - b) for a, b in zip(pixels[row * width + column], background)) > 90
                 for column in range(width)) for row in range(height)]
    runs, start = [], None
    for row, ink in enumerate(inked + [False]):
        if ink and start is None:
            start = row
        elif not ink and start is not None:
            runs.append((start, row - start))
            start = None
    return runs


def _caption_box(button):
    """Where the caption is drawn: the lowest run of drawn rows, under the icon; None while
    the two are not apart (a hover highlight fading)."""
    x, y, width, height = accessibility.extents(button)
    runs = _ink_runs((x + 2, y + 1, width - 4, height - 2))
    if len(runs) < 2:
        return None
    first, count = runs[-1]
    return x + 2, y + 1 + first, width - 4, count


def _steady_caption_box(button):
    first = _caption_box(button)
    return first if first is not None and _caption_box(button) == first else None


def _steady_cursor():
    """The cursor shown now, once it stays the same between two reads, as a short digest."""
    first = screen.cursor_image()
    if screen.cursor_image() != first:
        return None
    width, height, xhot, yhot, image = first
    return width, height, xhot, yhot, hashlib.sha1(repr(image).encode()).hexdigest()[:12]


def _steady_cursor_other_than(other):
    cursor = _steady_cursor()
    return cursor if cursor is not None and cursor != other else None


def _changed(area, before):
    now = screen.area_rgb(*area)
    return now if now != before else None


if __name__ == "__main__":
    unittest.main()
