"""The engine never ends the program. Where the web-process sandbox cannot start (user
namespaces refused, its D-Bus helper missing, a bus or runtime folder out of reach) the start
page still shows, without the sandbox, and one line on standard error says why and what to
do. A web process killed while a page shows leaves the window as it was, our page in the
pane, and Refresh, Go or Back load again."""

import os
import signal
import subprocess
import unittest

import harness
from harness import interact, xwindows

START_TITLE = "Start"
# The start page tells the server when its script ran: it was shown by a web process.
PAGES = {
    harness.START_PAGE_PATH: harness.html_page(
        START_TITLE, "<script>onload = () => fetch('/onload');</script>"),
    "/onload": "",
    "/a.html": harness.html_page("Page A"),
    "/b.html": harness.html_page("Page B"),
}
SANDBOX_OFF = "web pages run without the engine's sandbox"
STOPPED_PAGE_HEADING = "This page stopped working"

# A user namespace whose max_user_namespaces allows the one namespace below it and no more;
# in that one the program runs as an ordinary user (1000), so the sandbox's own user
# namespace is refused with ENOSPC, as on hardened kernels. Needs no root.
NAMESPACES_REFUSED = (
    "unshare", "--user", "--map-root-user", "sh", "-c",
    'echo 1 > /proc/sys/user/max_user_namespaces && '
    'exec unshare --user --map-user=1000 --map-group=1000 -- "$0"')
# The D-Bus proxy that the sandbox starts is hidden behind a file that cannot be run.
DBUS_PROXY_MISSING = (
    "unshare", "--user", "--map-root-user", "--mount", "sh", "-c",
    'mount --bind /dev/null /usr/bin/xdg-dbus-proxy && exec "$0"')


def user_namespaces_allowed():
    return subprocess.run(["unshare", "--user", "--map-root-user", "true"],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def lines_saying(path, text):
    return [line for line in path.read_text(errors="replace").splitlines() if text in line]


class SandboxCannotStartTest(harness.E2ECase):
    # (name, prefix, environment, what the line names: None when the sandbox stays on)
    CASES = [
        ("user namespaces refused", NAMESPACES_REFUSED, {}, "user namespaces"),
        ("xdg-dbus-proxy missing", DBUS_PROXY_MISSING, {}, "xdg-dbus-proxy"),
        ("session bus in a folder that is not there", (),
         {"DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/tamlo/bus"},
         "DBUS_SESSION_BUS_ADDRESS"),
        ("no session bus at all", ("env", "-u", "DBUS_SESSION_BUS_ADDRESS"), {}, None),
        ("runtime folder is a file", (), {"XDG_RUNTIME_DIR": os.devnull},
         "XDG_RUNTIME_DIR"),
        # The session gets a cache folder of its own instead (test_unusable_profiles.py).
        ("cache folder is a file", (), {"XDG_CACHE_HOME": os.devnull}, None),
    ]

    def test_the_start_page_shows_and_one_line_says_why_the_sandbox_is_off(self):
        namespaces = user_namespaces_allowed()
        pages = self.serve_pages(PAGES)
        shown = 0
        for name, prefix, env, named in self.CASES:
            with self.subTest(name):
                if prefix[:1] == ("unshare",) and not namespaces:
                    self.skipTest("this machine gives the tests no user namespace")
                program = self.start_program(prefix=prefix, env=env)
                shown += 1
                pages.wait_for_request("/onload", timeout=30, count=shown)
                window = harness.wait_for(lambda: next(iter(program.visible_top_levels()),
                                                       None), 30, "the main window")
                harness.wait_for(lambda: xwindows.caption(window) == START_TITLE, 10,
                                 "the start page's title in the caption")
                self.assertTrue(program.is_running())
                lines = lines_saying(program.log_path, SANDBOX_OFF)
                if named is None:
                    self.assertEqual([], lines)
                else:
                    self.assertEqual(1, len(lines), lines)
                    self.assertIn(named, lines[0])
                program.stop()


def web_processes_of(pid):
    """Pids of the web processes below pid (inside their sandbox wrappers, if any)."""
    children = {}
    for entry in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{entry}/stat", "rb") as stat:
                text = stat.read()
        except OSError:
            continue
        fields = text[text.rfind(b")") + 2:].split()
        children.setdefault(int(fields[1]), []).append(int(entry))
    found, pending = [], list(children.get(pid, []))
    while pending:
        child = pending.pop()
        pending.extend(children.get(child, []))
        try:
            with open(f"/proc/{child}/comm") as comm:
                if comm.read().strip().startswith("WebKitWebProces"):
                    found.append(child)
        except OSError:
            continue
    return found


class WebProcessKilledTest(harness.E2ECase):
    def setUp(self):
        super().setUp()
        self.start_at_start_page(PAGES, START_TITLE)

    def kill_web_process(self):
        shown = harness.wait_for(lambda: web_processes_of(self.program.pid), 10,
                                 "the web process")
        for pid in shown:
            os.kill(pid, signal.SIGKILL)
        harness.wait_for(
            lambda: harness.accessibility.find_all(self.window.application, None,
                                                   STOPPED_PAGE_HEADING),
            20, "our page saying the page stopped working")

    def test_our_page_keeps_the_caption_and_box_and_refresh_loads_the_page_again(self):
        self.kill_web_process()
        self.assertTrue(self.program.is_running())
        self.assertEqual((START_TITLE, self.pages.url()),
                         (self.window.caption(), self.window.address()))
        requests = len(self.pages.requested_paths())
        self.window.click("Refresh")
        self.pages.wait_for_request("/onload", count=2)
        self.window.wait_for_page(START_TITLE, self.pages.url())
        self.assertGreater(len(self.pages.requested_paths()), requests)
        self.assertEqual([], harness.accessibility.find_all(
            self.window.application, None, STOPPED_PAGE_HEADING, showing=True))

    def test_try_again_on_our_page_loads_the_page_again(self):
        self.kill_web_process()
        try_again = harness.accessibility.find(self.window.application, None, "Try Again")
        interact.click_at(*harness.accessibility.centre(try_again))
        self.pages.wait_for_request("/onload", count=2)
        self.window.wait_for_page(START_TITLE, self.pages.url())
        harness.wait_for(lambda: not harness.accessibility.find_all(
            self.window.application, None, STOPPED_PAGE_HEADING, showing=True), 10,
            "our page gone")

    def test_history_stays_and_go_and_back_load_again(self):
        self.window.go_to(self.pages.url("/a.html"))
        self.window.wait_for_page("Page A", self.pages.url("/a.html"))
        states = self.window.enabled_states(["Back", "Forward"])
        self.kill_web_process()
        self.assertEqual(("Page A", self.pages.url("/a.html")),
                         (self.window.caption(), self.window.address()))
        self.assertEqual(states, self.window.enabled_states(["Back", "Forward"]))
        self.window.go_to(self.pages.url("/b.html"))
        self.window.wait_for_page("Page B", self.pages.url("/b.html"))
        self.window.click("Back")
        self.window.wait_for_page("Page A", self.pages.url("/a.html"))
        self.window.click("Back")
        self.window.wait_for_page(START_TITLE, self.pages.url())


if __name__ == "__main__":
    unittest.main()
