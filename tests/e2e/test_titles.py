"""The caption and the address box across every kind of move from page to page: the
captions the window showed (watched through X, so one shown for a moment counts) and the
box at the end. A page's title is shown once it is known, never the empty title a new
document starts with; the box changes only with the caption, so two pages of one title
leave it on the earlier address. Slow pages and the history: test_titles_history.py."""

import unittest

from title_pages import SAME, TYPED, TitleCase, read

# (name, page shown first with its title, what is done, the request that tells the move
#  has ended, captions shown meanwhile, the box at the end: a path on the server or a text)
MOVES = [
    ("Go to another title", ("/same-1.html", SAME), ("go", "/a.html"), read("/a.html"),
     ["Page A"], "/a.html"),
    ("Go to an untitled page", ("/a.html", "Page A"), ("go", "/untitled.html"),
     read("/untitled.html"), [""], "/untitled.html"),
    ("Go to about:blank", ("/a.html", "Page A"), ("go", "about:blank"), None, [""], ""),
    ("Go from an untitled page to another", ("/untitled.html", ""),
     ("go", "/untitled-2.html"), read("/untitled-2.html"), [""], "/untitled-2.html"),
    # A failed load shows the program's error page, titled with the address's host.
    ("Go to an address that fails", ("/a.html", "Page A"), ("go", "http://127.0.0.1:1/"),
     None, ["127.0.0.1"], "http://127.0.0.1:1/"),
    ("link to another title", ("/to-a.html", SAME), "click", read("/a.html"), ["Page A"],
     "/a.html"),
    ("link, same title", ("/same-1.html", SAME), "click", read("/same-2.html"), [],
     "/same-1.html"),
    ("location.href, same title", ("/href.html", SAME), "click", read("/same-2.html"), [],
     "/href.html"),
    ("location.replace, same title", ("/replace.html", SAME), "click", read("/same-2.html"),
     [], "/replace.html"),
    ("form sent with GET, same title", ("/get.html", SAME), "click", read("/same-2.html"), [],
     "/get.html"),
    ("form sent with POST, same title", ("/post.html", SAME), "click", read("/same-2.html"),
     [], "/post.html"),
    ("HTTP redirect, same title", ("/to-redirect.html", SAME), "click", read("/same-2.html"),
     [], "/to-redirect.html"),
    ("meta refresh, same title", ("/to-refresh.html", SAME), "click", read("/same-2.html"),
     [], "/to-refresh.html"),
    ("Refresh, the box holding typed text", ("/same-1.html", SAME), "typed, Refresh",
     read("/same-1.html"), [], TYPED),
    ("fragment", ("/fragment.html", SAME), "click", "/movedpart", [], "/fragment.html"),
    ("history.pushState", ("/push.html", SAME), "click", "/movedpushed", [], "/push.html"),
    ("title set by script after load, with a pushed address", ("/retitle.html", SAME),
     "click", None, ["Retitled"], "/retitled.html"),
]


class MovesTest(TitleCase):
    def test_each_kind_of_move_shows_each_new_title_once(self):
        for name, (start, title), action, done, captions, box in MOVES:
            with self.subTest(move=name):
                self.open_page(start, title)
                self.watch(self.act(action), done, captions, box)


if __name__ == "__main__":
    unittest.main()
