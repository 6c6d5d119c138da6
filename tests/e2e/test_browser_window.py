"""The main window as it opens: maximised, its toolbar, its address box, its start page."""

import os
import unittest
from pathlib import Path

import harness
from harness import accessibility, xwindows

INITIAL_ADDRESS_TEXT = "Search In Google"
START_TITLE = "Tamlo start page"
ONLOAD_PATH = "/onload"
START_PAGE = harness.html_page(
    START_TITLE, f"<p>Start</p><script>onload = () => fetch({ONLOAD_PATH!r});</script>")

# The toolbar from left to right: (role, accessible name, description, enabled at start);
# None marks a separator. The caption " Stop" begins with a blank, its accessible name does
# not (a screen reader would read the blank). The descriptions say what the buttons
# do; the hints, some of which do not ("Block Popups"), stay the tooltips.
TOOLBAR = [
    ("push button", "Back", "Goes back to the previous page", False),
    ("push button", "Stop", "Stops loading the page", False),
    ("push button", "Forward", "Goes forward to the next page", False),
    None,
    ("push button", "Refresh", "Loads the page again", True),
    ("push button", "Go", "Opens the address typed in the address box", True),
    ("push button", "Home", "Opens another browser window at the start page", True),
    None,
    ("toggle button", "Add", "Adds the page shown to the favourites", True),
    ("toggle button", "Favoritas", "Shows the favourites", True),
    None,
]
BUTTON_ROLES = ("push button", "toggle button")


def toolbar_items(toolbar):
    """The toolbar's buttons and separators in the order the toolbar holds them."""
    return [item for item in accessibility.walk(toolbar)
            if accessibility.role(item) in BUTTON_ROLES + ("separator",)]


class BrowserWindowTest(harness.E2ECase):
    def setUp(self):
        super().setUp()
        self.pages = self.serve_pages({harness.START_PAGE_PATH: START_PAGE, ONLOAD_PATH: "ok"})

    def start_with_start_page_held(self):
        # While the start page is held back, the window shows what it opens with.
        self.pages.hold(harness.START_PAGE_PATH)
        program = self.start_program()
        window = harness.MainWindow(program.pid)
        self.pages.wait_for_request(harness.START_PAGE_PATH, timeout=30)
        return window

    def test_opens_maximised_with_the_toolbar_in_order(self):
        window = self.start_with_start_page_held()
        harness.wait_for(lambda: xwindows.is_maximised(window.x_window), 10,
                         "the main window to be maximised")
        items = toolbar_items(window.toolbar())
        self.assertEqual(len(TOOLBAR), len(items),
                         [(accessibility.role(item), accessibility.name(item)) for item in items])
        left_edges = []
        for expected, item in zip(TOOLBAR, items):
            if expected is None:
                self.assertEqual("separator", accessibility.role(item))
                continue
            role, caption, description, enabled = expected
            with self.subTest(button=caption):
                self.assertEqual((role, caption), (accessibility.role(item),
                                                   accessibility.name(item)))
                self.assertEqual(description, accessibility.fresh(item).get_description())
                self.assertEqual(enabled, accessibility.is_enabled(item))
                self.assertTrue(accessibility.is_showing(item))
            left_edges.append(accessibility.extents(item)[0])
        self.assertEqual(sorted(left_edges), left_edges, "buttons left to right")

    def test_toolbar_and_address_box_have_the_layouts_sizes(self):
        window = self.start_with_start_page_held()
        _, toolbar_top, _, toolbar_height = accessibility.extents(window.toolbar())
        self.assertEqual(38, toolbar_height)
        for caption in ("Back", "Stop", "Home"):  # not auto-sized: 54 x 38
            with self.subTest(button=caption):
                self.assertEqual((54, 38), accessibility.extents(window.button(caption))[2:])
        for caption in ("Forward", "Refresh", "Go", "Add", "Favoritas"):
            with self.subTest(button=caption):
                self.assertEqual(38, accessibility.extents(window.button(caption))[3])
        box_left, box_top, box_width, box_height = accessibility.extents(window.address_box())
        screen_width = xwindows.screen_size()[0]
        self.assertEqual((0, screen_width), (box_left, box_width), "across the whole width")
        # Under the toolbar, within the 36 pixels of its panel; the pane starts below 75.
        self.assertGreaterEqual(box_top, toolbar_top + 38)
        self.assertLessEqual(box_top + box_height, toolbar_top + 75)

    def test_the_keyboard_focus_starts_in_the_address_box_not_on_a_button(self):
        window = self.start_with_start_page_held()
        harness.wait_for(lambda: "focused" in accessibility.states(window.address_box()), 10,
                         "the address box to have the focus")
        # The buttons take the focus from the keyboard (test_keyboard_reach), never at start.
        for caption in ("Refresh", "Go", "Home", "Add", "Favoritas"):
            with self.subTest(button=caption):
                self.assertIn("focusable", accessibility.states(window.button(caption)))
                self.assertNotIn("focused", accessibility.states(window.button(caption)))

    def test_address_box_holds_search_in_google(self):
        window = self.start_with_start_page_held()
        box = window.address_box()
        self.assertEqual("text", accessibility.role(box))
        self.assertIn("editable", accessibility.states(box))
        self.assertIn("single-line", accessibility.states(box))
        self.assertEqual(INITIAL_ADDRESS_TEXT, window.address())
        self.assertEqual(harness.MAIN_CAPTION, window.caption())

    def test_start_page_loads_and_sets_caption_and_address(self):
        program = self.start_program()
        window = harness.MainWindow(program.pid)
        self.pages.wait_for_request(ONLOAD_PATH, timeout=30)
        window.wait_for_page(START_TITLE, self.pages.url(harness.START_PAGE_PATH))
        document = accessibility.find(window.application, "document web", START_TITLE)
        self.assertTrue(accessibility.is_showing(document))
        self.assertTrue(xwindows.is_maximised(window.x_window))
        # One page in the history: Back and Forward stay off, and so does Stop.
        self.assertEqual({"Back": False, "Forward": False, "Stop": False},
                         window.enabled_states(["Back", "Forward", "Stop"]))
        window.settle()
        self.assertEqual(1, self.pages.requested_paths().count(harness.START_PAGE_PATH),
                         "the start page is requested once")
        self.assertEqual([], window.shown_messages())


def x_socket_of_this_session():
    """The X server's socket file, when this session has /tmp/.X11-unix to itself."""
    folder = Path("/tmp/.X11-unix")
    with open("/proc/self/mountinfo", encoding="utf-8") as mounts:
        private = any(line.split()[4] == str(folder) for line in mounts)
    display = os.environ.get("DISPLAY", "").removeprefix(":").split(".")[0]
    socket = folder / f"X{display}"
    return socket if private and display.isdigit() and socket.exists() else None


class EngineThatCannotStartTest(harness.E2ECase):
    def test_window_stays_usable_with_an_empty_pane(self):
        # The engine's sandboxed web process reaches the X server only through the socket
        # file; the program and the tools here use the abstract socket. Without the file,
        # the web process cannot start.
        socket = x_socket_of_this_session()
        if socket is None:
            self.skipTest("needs a session with /tmp/.X11-unix of its own")
        hidden = socket.with_name(socket.name + ".hidden")
        socket.rename(hidden)
        self.addCleanup(hidden.rename, socket)
        pages = self.serve_pages({harness.START_PAGE_PATH: START_PAGE, ONLOAD_PATH: "ok"})
        program = self.start_program()
        harness.wait_for(lambda: not program.is_running() or program.visible_top_levels(),
                         30, "the main window or the program's end")
        harness.MainWindow.settle()  # the engine's start-up fails, or not, meanwhile
        self.assertTrue(program.is_running(), f"the program ended with status "
                        f"{program.returncode()} when its web process could not start")
        window = harness.MainWindow(program.pid)
        harness.wait_for(lambda: xwindows.is_maximised(window.x_window), 10,
                         "the main window to be maximised")
        for action in ("Refresh", "Go", "start page by Go"):
            with self.subTest(action=action):
                if action == "start page by Go":
                    window.go_to(pages.url(harness.START_PAGE_PATH))
                else:
                    window.click(action)
                window.settle()
                self.assertTrue(program.is_running())
                self.assertEqual(harness.MAIN_CAPTION, window.caption())
                self.assertEqual({"Back": False, "Stop": False, "Forward": False},
                                 window.enabled_states(["Back", "Stop", "Forward"]))
                self.assertEqual([], pages.requested_paths())
                self.assertEqual([], window.shown_messages())
        self.assertEqual(pages.url(harness.START_PAGE_PATH), window.address())


if __name__ == "__main__":
    unittest.main()
