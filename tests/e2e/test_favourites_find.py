"""Find in the favourites list, as a person looks for an entry in a long list: Ctrl+F, the count,
moving between matches with the keys, and Escape closing the bar before the window."""

import shutil
import tempfile
from pathlib import Path

import harness
from harness import accessibility, favourites, interact

LIST = ("12/18/26: Alpha Page\nhttp://127.0.0.1:47831/a.html\n"
        "12/18/26: Beta page\nhttp://127.0.0.1:47831/b.html\n"
        "12/18/26: Gamma PAGE\nhttp://127.0.0.1:47831/c.html\n")
MATCHES = [LIST.index(word) for word in ("Page", "page", "PAGE")]


def selection(accessible):
    from gi.repository import Atspi
    accessible = accessibility.fresh(accessible)
    if Atspi.Text.get_n_selections(accessible) < 1:
        return None
    chosen = Atspi.Text.get_selection(accessible, 0)
    return chosen.start_offset, chosen.end_offset


class FavouritesFindTest(harness.E2ECase):
    def setUp(self):
        super().setUp()
        self.serve_pages({harness.START_PAGE_PATH: harness.html_page("Start")})
        folder = Path(tempfile.mkdtemp(prefix="tamlo-find-"))
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        installed = harness.install_copy(folder=folder)
        (folder / harness.FAVOURITES_FILE).write_text(LIST, encoding="utf-8")
        self.program = self.start_program(installed=installed)
        favourites.main_x_window(self.program)
        self.window = favourites.open_favourites(self.program)
        harness.wait_for(lambda: self.window.text().startswith(LIST.rstrip("\n")), 10,
                         "the list as the file holds it")
        self.app = self.program.application()

    def wait_for_count(self, text):
        return accessibility.find(self.app, "label", text)

    def wait_for_selected(self, index):
        start = MATCHES[index]
        harness.wait_for(lambda: selection(self.window.list) == (start, start + 4), 10,
                         f"match {index + 1} selected in the list")

    def test_ctrl_f_counts_the_matches_and_the_keys_move_between_them(self):
        interact.click_at(*favourites.character_centre(self.window.list, 0))
        interact.key("ctrl+Home", "ctrl+f")
        entry = accessibility.find(self.app, "text", "Find in list")
        interact.type_text("page")
        self.wait_for_count("1 of 3")
        self.wait_for_selected(0)
        steps = [("Return", "2 of 3", 1), ("Return", "3 of 3", 2), ("Return", "1 of 3", 0),
                 ("shift+Return", "3 of 3", 2), ("F3", "1 of 3", 0), ("shift+F3", "3 of 3", 2)]
        for keys, count, index in steps:
            with self.subTest(keys=keys):
                interact.key(keys)
                self.wait_for_count(count)
                self.wait_for_selected(index)
        interact.type_text("zz")
        self.wait_for_count("No matches")
        interact.key("Escape")
        harness.wait_for(lambda: not accessibility.is_showing(entry), 10, "the find bar to go")
        self.assertTrue(favourites.is_favourites_shown(self.program))
        interact.key("Escape")
        favourites.wait_until_closed(self.program)
