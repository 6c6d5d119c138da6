"""The caption and the address box on slow pages and through the history (the page
cache and pages read afresh): the captions the window showed and the box at the end. The
other moves: test_titles.py."""

import unittest

from title_pages import SAME, TitleCase, cached, read

# A page whose body takes two seconds, reached by a link from a page titled SAME.
SLOW_MOVES = [
    ("slow page with a title", ("/to-slow.html", SAME), "click", read("/slow.html"),
     ["Slow page"], "/slow.html"),
    ("slow page, same title", ("/to-slow-same.html", SAME), "click", read("/slow-same.html"),
     [], "/to-slow-same.html"),
    ("slow untitled page", ("/to-slow-untitled.html", SAME), "click",
     read("/slow-untitled.html"), [""], "/slow-untitled.html"),
    ("slow page titled by its last script", ("/to-slow-late.html", SAME), "click",
     read("/slow-late.html"), ["Late title"], "/slow-late.html"),
]


class SlowPageTest(TitleCase):
    def test_a_slow_page_shows_its_title_once_it_is_known(self):
        for name, (start, title), action, done, captions, box in SLOW_MOVES:
            with self.subTest(move=name):
                self.open_page(start, title)
                self.watch(self.act(action), done, captions, box)

    def test_a_slow_pages_title_shows_before_its_body_has_come(self):
        self.open_page("/to-slow.html", SAME)
        shown = self.watch(self.click_page, read("/slow.html"), ["Slow page"], "/slow.html")
        ended = self.pages.wait_for_request(read("/slow.html")).time
        caption_time = next(time for time, caption in shown if caption == "Slow page")
        self.assertLess(caption_time, ended - 1.0, "the title shown while the body streams")


# Through the history, from the page cache and read afresh. The page cache keeps the last
# two pages left (Cache-Control: no-store, which every page here carries, does not keep a
# page out of it); older ones are read again. (what is done, the page then shown and how,
# captions shown meanwhile, the box at the end)
WALK = [
    ("click", read("/same-2.html"), [], "/same-1.html"),
    ("click", read("/a.html"), ["Page A"], "/a.html"),
    ("click", read("/b.html"), ["Page B"], "/b.html"),
    ("click", read("/c.html"), ["Page C"], "/c.html"),
    ("Back", cached("/b.html"), ["Page B"], "/b.html"),
    ("Back", cached("/a.html"), ["Page A"], "/a.html"),
    ("Back", read("/same-2.html"), [SAME], "/same-2.html"),
    ("Back", read("/same-1.html"), [], "/same-2.html"),
    ("Forward", cached("/same-2.html"), [], "/same-2.html"),
    ("Back", cached("/same-1.html"), [], "/same-2.html"),
    ("Forward", cached("/same-2.html"), [], "/same-2.html"),
    ("Forward", cached("/a.html"), ["Page A"], "/a.html"),
]


# No new document: a fragment and an entry pushed by script, then Back and Forward over
# them. (page, what each step tells the server: after the click, Back, Forward)
IN_PAGE_ENTRIES = [
    ("/fragment.html", ("/movedpart", "/moved", "/movedpart")),
    ("/push.html", ("/movedpushed", "/movedpush", "/movedpushed")),
]


class HistoryTest(TitleCase):
    def test_back_and_forward_from_the_page_cache_and_read_afresh(self):
        self.open_page("/same-1.html", SAME)
        for number, (action, done, captions, box) in enumerate(WALK):
            with self.subTest(step=number, action=action, shown=done):
                self.watch(self.act(action), done, captions, box)

    def test_back_and_forward_over_entries_of_one_document_change_nothing(self):
        for path, told in IN_PAGE_ENTRIES:
            self.open_page(path, SAME)
            for action, done in zip(("click", "Back", "Forward"), told):
                with self.subTest(page=path, action=action):
                    self.watch(self.act(action), done, [], path)


if __name__ == "__main__":
    unittest.main()
