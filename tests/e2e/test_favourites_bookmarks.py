"""Bookmarks in and out of the favourites list, through its context menu and the file chooser,
as a person brings the bookmarks of another browser or takes the list to one."""

import html
import queue
import re
import shutil
import subprocess
import tempfile
import threading
from pathlib import Path

import harness
from harness import accessibility, dialogs, favourites, interact, xwindows
from harness.program import program_environment

START = "http://127.0.0.1:47831/start.html"
EXISTING = f"12/18/26: Start\n{START}\n"

BOOKMARK_FILE = """<!DOCTYPE NETSCAPE-Bookmark-file-1>
<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=UTF-8">
<TITLE>Bookmarks</TITLE>
<H1>Bookmarks</H1>
<DL><p>
    <DT><H3 ADD_DATE="1700000000">Bookmarks bar</H3>
    <DL><p>
        <DT><A HREF="http://127.0.0.1:47831/a.html" ADD_DATE="1700000000">Café &amp; Page A</A>
        <DT><A HREF="javascript:alert(1)" ADD_DATE="1700000001">Script</A>
    </DL><p>
    <DT><A HREF="https://b.example/x?y=1&amp;z=2" ADD_DATE="1600000000">Page B</A>
</DL><p>
"""


def short_date_of(seconds):
    """The date in the short date format of the locale the program gets (%x)."""
    script = ("import locale, sys, time; locale.setlocale(locale.LC_ALL, ''); "
              "print(time.strftime('%x', time.localtime(int(sys.argv[1]))))")
    done = subprocess.run(["/usr/bin/python3", "-c", script, str(seconds)],
                          env=program_environment(None), capture_output=True, text=True,
                          timeout=10, check=True)
    return done.stdout.rstrip("\n")


def lines(text):
    return favourites.without_trailing_empty(text.split("\n"))


class DragSource:
    """harness/drag_source.py in a process of its own, its lines read as they come."""

    def __init__(self, case, path):
        script = Path(harness.__file__).parent / "drag_source.py"
        self.process = subprocess.Popen(["/usr/bin/python3", str(script), path.as_uri()],
                                        stdout=subprocess.PIPE, text=True)
        case.addCleanup(self.stop)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        self.window = harness.wait_for(
            lambda: next(iter(xwindows.visible_top_levels(self.process.pid)), None), 30,
            "the drag source's window")

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.strip())

    def said(self, word):
        while not self.lines.empty():
            if self.lines.get() == word:
                return True
        return False

    def centre(self):
        x, y, width, height = xwindows.geometry(self.window)
        return x + width // 2, y + height // 2

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)


class BookmarksTest(harness.E2ECase):
    def setUp(self):
        super().setUp()
        self.pages = self.serve_pages({harness.START_PAGE_PATH: harness.html_page("Start")})
        self.folder = Path(tempfile.mkdtemp(prefix="tamlo-bookmarks-"))
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        installed = harness.install_copy(folder=self.folder / "program")
        (installed.parent / harness.FAVOURITES_FILE).write_text(EXISTING, encoding="utf-8")
        self.program = self.start_program(installed=installed)
        favourites.main_x_window(self.program)
        self.window = favourites.open_favourites(self.program)
        harness.wait_for(lambda: lines(self.window.text()) == lines(EXISTING), 10,
                         "the list as the file holds it")

    def choose_from_context_menu(self, caption):
        favourites.click_text(self.window.list, "Start", button=3)
        item = accessibility.find(self.program.application(), "menu item", caption)
        interact.click_at(*accessibility.centre(item))

    def choose_file(self, caption, path):
        """Double-clicks the file in the chooser, which shows the home folder first."""
        chooser = self.program.x_window(caption)
        cell = accessibility.find(self.program.window(caption), "table cell", path.name)
        interact.click_at(*accessibility.centre(cell), repeat=2)
        harness.wait_for(lambda: chooser not in self.program.visible_top_levels(), 10,
                         f"the {caption!r} file chooser to close")

    def save_as(self, caption, name):
        """Types the name over the one the dialog offers, in the folder it shows."""
        chooser = self.program.x_window(caption)
        interact.activate(chooser)
        interact.key("ctrl+a")
        interact.type_text(name)
        interact.key("Return")
        harness.wait_for(lambda: chooser not in self.program.visible_top_levels(), 10,
                         f"the {caption!r} file chooser to close")

    def import_file(self, content):
        path = self.profile_home / "bookmarks.html"  # the program's home
        path.write_text(content, encoding="utf-8")
        self.choose_from_context_menu("Import Bookmarks\u2026")
        self.choose_file("Import Bookmarks", path)
        return path

    def test_an_import_appends_each_bookmark_as_add_writes_it_in_one_undo_step(self):
        path = self.import_file(BOOKMARK_FILE)
        box = dialogs.press_ok(self.program)
        self.assertIn(f'2 bookmarks imported from "{path}"; 1 javascript: or data: bookmark '
                      "left out", box.message)
        imported = [f"{short_date_of(1600000000)}: Page B", "https://b.example/x?y=1&z=2",
                    "Bookmarks bar",
                    f"{short_date_of(1700000000)}: Caf\u00e9 & Page A",
                    "http://127.0.0.1:47831/a.html"]
        expected = lines(EXISTING) + imported
        harness.wait_for(lambda: lines(self.window.text()) == expected, 10,
                         "the imported entries at the end of the list")
        harness.wait_for(
            lambda: favourites.file_paragraphs(self.program.favourites_path) == expected, 10,
            "the imported entries in the favourites file")
        interact.key("ctrl+z")
        harness.wait_for(lambda: lines(self.window.text()) == lines(EXISTING), 10,
                         "the whole import taken back by one undo")

    def test_a_bookmark_file_dropped_on_the_list_goes_in_before_the_paragraph_it_falls_on(self):
        path = self.folder / "bookmarks.html"
        path.write_text(BOOKMARK_FILE, encoding="utf-8")
        source = DragSource(self, path)
        x, y = source.centre()
        interact.move_pointer(x, y)
        harness.run_tool(["xdotool", "mousedown", "1"])
        self.addCleanup(harness.run_tool, ["xdotool", "mouseup", "1"], check=False)
        for step in range(1, 9):  # past the drag threshold
            interact.move_pointer(x, y + step * 4)
        target = favourites.character_centre(self.window.list, 2)  # in "12/18/26: Start"
        nudge = [0]

        def over_the_list():
            # The list answers each move over it; a button let go before that drops nothing.
            nudge[0] = 1 - nudge[0]
            interact.move_pointer(target[0] + nudge[0], target[1])
            return source.said("accepted")

        harness.wait_for(over_the_list, 20, "the list to take the drop", interval=0.2)
        harness.run_tool(["xdotool", "mouseup", "1"])
        box = dialogs.press_ok(self.program)
        self.assertIn("1 javascript: or data: bookmark left out", box.message)
        imported = [f"{short_date_of(1600000000)}: Page B", "https://b.example/x?y=1&z=2",
                    "Bookmarks bar",
                    f"{short_date_of(1700000000)}: Caf\u00e9 & Page A",
                    "http://127.0.0.1:47831/a.html"]
        expected = imported + lines(EXISTING)
        harness.wait_for(lambda: lines(self.window.text()) == expected, 10,
                         "the bookmarks before the entry they were dropped on")
        harness.wait_for(
            lambda: favourites.file_paragraphs(self.program.favourites_path) == expected, 10,
            "the dropped bookmarks in the favourites file")

    def test_a_file_that_is_no_bookmark_file_says_so_and_appends_nothing(self):
        path = self.import_file("<html><body><a href='https://a.example/'>A</a></body></html>")
        box = dialogs.press_ok(self.program)
        self.assertIn(f'"{path}" is not a bookmark file', box.message)
        self.assertEqual(lines(EXISTING), lines(self.window.text()))

    def test_an_export_writes_every_link_with_its_title(self):
        # In the folder the chooser shows first, the home folder: a whole path typed would have
        # the chooser list every folder on the way, such as a crowded /tmp.
        path = self.profile_home / "exported.html"
        self.choose_from_context_menu("Export Bookmarks\u2026")
        self.save_as("Export Bookmarks", path.name)
        harness.wait_for(path.exists, 10, "the exported bookmark file")
        written = path.read_text(encoding="utf-8")
        self.assertTrue(written.startswith("<!DOCTYPE NETSCAPE-Bookmark-file-1>"))
        links = [(html.unescape(address), html.unescape(title)) for address, title in
                 re.findall(r'<DT><A HREF="([^"]*)"[^>]*>([^<]*)</A>', written)]
        self.assertEqual([(START, "Start")], links)
