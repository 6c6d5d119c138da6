"""Pages and helpers of the title cases (test_titles*.py): every page tells the server
when it is shown, and whether from the page cache; a case watches the captions the window
sets while it moves from page to page."""

import harness
from harness import accessibility, interact
from harness.captions import CaptionWatcher

START_TITLE = "Start"
SAME = "Same title"
START_TIMEOUT_S = 30.0
MOVE_TIMEOUT_S = 15.0
TYPED = "typed while the page shows"
# Every page tells the server when it is shown, and whether from the page cache.
BEACON = ("<script>addEventListener('pageshow', e => fetch('/shown' + location.pathname"
          " + (e.persisted ? '?cached' : '?read')));</script>")
WHOLE_PAGE = "position:fixed;left:0;top:0;width:100%;height:100%;display:block;margin:0"


def page(title, body=""):
    return harness.html_page(title, body + BEACON)


def untitled_page(body=""):
    return f"<!DOCTYPE html><html><body>{body}{BEACON}</body></html>"


def link(href):
    """A link over the whole page, so a click anywhere on the page follows it."""
    return f'<a href="{href}" style="{WHOLE_PAGE}">on</a>'


def button(script):
    return f'<button style="{WHOLE_PAGE}" onclick="{script}">on</button>'


def form(method):
    return (f'<form action="/same-2.html" method="{method}"><input type="hidden" name="q"'
            f' value="1"><button type="submit" style="{WHOLE_PAGE}">send</button></form>')


def slow_page(title_markup, end_markup=""):
    """A page whose head comes at once and whose body takes two seconds."""
    head = (f"<!DOCTYPE html><html><head><meta charset=\"utf-8\">{title_markup}</head><body>"
            + " " * 2048)
    parts = [f"<p>part {n}</p>" + " " * 1024 for n in range(4)]
    return harness.Streamed(head, parts + [end_markup + BEACON + "</body></html>"], 2.0)


PAGES = {
    harness.START_PAGE_PATH: page(START_TITLE),
    "/same-1.html": page(SAME, link("/same-2.html")),
    "/same-2.html": page(SAME, link("/a.html")),
    "/a.html": page("Page A", link("/b.html")),
    "/b.html": page("Page B", link("/c.html")),
    "/c.html": page("Page C"),
    "/untitled.html": untitled_page(),
    "/untitled-2.html": untitled_page("another"),
    "/to-a.html": page(SAME, link("/a.html")),
    "/href.html": page(SAME, button("location.href = '/same-2.html'")),
    "/replace.html": page(SAME, button("location.replace('/same-2.html')")),
    "/get.html": page(SAME, form("get")),
    "/post.html": page(SAME, form("post")),
    "/to-redirect.html": page(SAME, link("/redirect")),
    "/redirect": harness.redirect("/same-2.html"),
    "/to-refresh.html": page(SAME, link("/refresh.html")),
    "/refresh.html": ("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + SAME
                      + "</title><meta http-equiv=\"refresh\" content=\"0; url=/same-2.html\">"
                      + "</head><body></body></html>"),
    "/fragment.html": page(SAME, link("#part") + "<p id=\"part\">part</p><script>"
                           "onhashchange = () => fetch('/moved' + location.hash.slice(1))"
                           "</script>"),
    "/push.html": page(SAME, button("history.pushState(null, '', '/pushed.html');"
                                    " fetch('/movedpushed')")
                       + "<script>onpopstate = () => fetch('/moved' + location.pathname"
                         ".slice(1, -5))</script>"),
    "/retitle.html": page(SAME, button("history.pushState(null, '', '/retitled.html');"
                                       " document.title = 'Retitled'")),
    "/to-slow.html": page(SAME, link("/slow.html")),
    "/to-slow-same.html": page(SAME, link("/slow-same.html")),
    "/to-slow-untitled.html": page(SAME, link("/slow-untitled.html")),
    "/to-slow-late.html": page(SAME, link("/slow-late.html")),
    "/slow.html": slow_page("<title>Slow page</title>"),
    "/slow-same.html": slow_page(f"<title>{SAME}</title>"),
    "/slow-untitled.html": slow_page(""),
    # Titled only by a script at the very end of its body.
    "/slow-late.html": slow_page("", "<script>document.title = 'Late title';</script>"),
}


def read(path):
    return f"/shown{path}?read"


def cached(path):
    return f"/shown{path}?cached"


class TitleCase(harness.E2ECase):
    def setUp(self):
        super().setUp()
        self.start_at_start_page(PAGES, START_TITLE, timeout=START_TIMEOUT_S)
        self.pages.wait_for_request(read(harness.START_PAGE_PATH))

    def url(self, path):
        return self.pages.url(path)

    def count(self, path):
        return self.pages.requested_paths().count(path)

    def wait_for_beacon(self, path, count):
        self.pages.wait_for_request(path, count=count, timeout=MOVE_TIMEOUT_S)

    def open_page(self, path, title):
        """Go to path and wait until it is shown with its title, and until the window has
        set that caption when it sets one: a new title, or the empty one of an untitled page
        at another address. The caption may already read so, and the box holds the typed
        address, so without that a caption set late would count in the next move's watch."""
        shown = self.count(read(path))
        sets_caption = title != self.window.caption() or (
            title == "" and self.window.address() != self.url(path))
        with CaptionWatcher(self.window.x_window) as watcher:
            self.window.go_to(self.url(path))
            self.wait_for_beacon(read(path), shown + 1)
            if sets_caption:
                harness.wait_for(lambda: title in watcher.changes(), MOVE_TIMEOUT_S,
                                 f"the caption {title!r} to be set")
        self.window.wait_for_page(title, self.url(path))

    def click_page(self):
        if not hasattr(self, "_pane"):
            self._pane = accessibility.find(self.window.application, None, "Web page",
                                            timeout=START_TIMEOUT_S)
        interact.click_at(*accessibility.centre(self._pane))

    def act(self, action):
        """What a row says is done: "click" on the page, "Back" or "Forward", "typed,
        Refresh" (text typed into the box first), or ("go", path or address)."""
        if action == "click":
            return self.click_page
        if action in ("Back", "Forward"):
            return lambda: self.window.click(action)
        if action == "typed, Refresh":
            def typed_then_refresh():
                self.window.type_address(TYPED)
                self.window.click("Refresh")
            return typed_then_refresh
        _, target = action
        return lambda: self.window.go_to(self.url(target) if target.startswith("/") else target)

    def box_text(self, box):
        return self.url(box) if box.startswith("/") else box

    def watch(self, act, done, captions, box):
        """Does act while watching the caption; once the server saw the request `done` (if
        any: else once the captions came) and the window had time to settle, checks the
        captions set since and the box."""
        done_count = self.count(done) + 1 if done else None
        with CaptionWatcher(self.window.x_window) as watcher:
            act()
            if done:
                self.wait_for_beacon(done, done_count)
            harness.wait_for(lambda: len(watcher.changes()) >= len(captions), MOVE_TIMEOUT_S,
                             f"the captions {captions}")
            self.window.settle()
            self.assertEqual(captions, watcher.changes(), "captions shown")
            self.assertEqual(self.box_text(box), self.window.address(), "address box")
            return watcher.shown_with_times()
