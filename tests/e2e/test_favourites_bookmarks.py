"""Bookmarks in and out of the favourites list, through its context menu and the file chooser,
as a person brings the bookmarks of another browser or takes the list to one."""

import html
import re
import shutil
import subprocess
import tempfile
from pathlib import Path

import harness
from harness import accessibility, dialogs, favourites, interact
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
