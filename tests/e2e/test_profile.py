"""The profile lasts: cookies, local storage and IndexedDB set in one run reach the next run of the
program with the same HOME and XDG folders; two copies share it; an unusable profile folder
leaves a session that works in memory."""

import unittest

import harness
from harness import interact

START_TITLE = "Start"
# The start page reports what it finds from earlier runs, then keeps something for later.
START_PAGE = harness.html_page(START_TITLE, """<script>
const request = (r) => new Promise((done, failed) => {
  r.onsuccess = () => done(r.result); r.onerror = () => failed(r.error); });
const database = () => {
  const opening = indexedDB.open("profile-test", 1);
  opening.onupgradeneeded = () => opening.result.createObjectStore("kept");
  return request(opening);
};
const store = (db, mode) => db.transaction("kept", mode).objectStore("kept");
onload = async () => {
  const kept = localStorage.getItem("kept") || "none";
  const db = await database();
  const indexed = (await request(store(db, "readonly").get("kept"))) || "none";
  await fetch("/found?storage=" + kept + "&indexed=" + indexed);
  document.cookie = "kept=yes; max-age=86400; path=/";
  localStorage.setItem("kept", "yes");
  await request(store(db, "readwrite").put("yes", "kept"));
  fetch("/stored");
};
</script>""")
PAGES = {harness.START_PAGE_PATH: START_PAGE, "/check.html": harness.html_page("Check")}


class ProfileTest(harness.E2ECase):
    def setUp(self):
        super().setUp()
        self.pages = self.serve_pages(PAGES)

    def run_once(self, env=None):
        stored = self.pages.requested_paths().count("/stored")
        program = self.start_program(env=env)
        window = harness.MainWindow(program.pid)
        window.wait_for_page(START_TITLE, self.pages.url(harness.START_PAGE_PATH), 30)
        self.pages.wait_for_request("/stored", count=stored + 1)
        return program, window

    def start_requests(self):
        return [request for request in self.pages.requests
                if request.path == harness.START_PAGE_PATH]

    def close(self, program, window):
        interact.click_close_box(window.x_window)
        self.assertEqual(0, program.wait_exit(30))

    def test_a_cookie_local_storage_and_indexeddb_set_in_one_run_reach_the_next(self):
        first = self.run_once()
        self.assertIsNone(self.start_requests()[0].headers.get("Cookie"))
        self.close(*first)
        self.run_once()
        self.assertEqual("kept=yes", self.start_requests()[1].headers.get("Cookie"))
        self.assertEqual(["/found?storage=none&indexed=none", "/found?storage=yes&indexed=yes"],
                         [path for path in self.pages.requested_paths()
                          if path.startswith("/found")])
        profile = self.profile_home / ".local/share/tamlo-web-browser"
        self.assertTrue((profile / "cookies.sqlite").is_file(), "the cookie file")
        cache = self.profile_home / ".cache/tamlo-web-browser"
        self.assertTrue((cache / "hsts-storage.sqlite").is_file(), "HSTS state in the cache")

    def test_two_copies_at_once_share_the_profile(self):
        first, _ = self.run_once()
        second, window = self.run_once()
        self.assertEqual("kept=yes", self.start_requests()[1].headers.get("Cookie"))
        window.go_to(self.pages.url("/check.html"))
        window.wait_for_page("Check", self.pages.url("/check.html"))
        self.assertTrue(first.is_running() and second.is_running())

    def test_an_unusable_profile_folder_leaves_a_session_in_memory(self):
        blocker = self.profile_home / ".local/share/tamlo-web-browser"
        blocker.parent.mkdir(parents=True)
        blocker.write_text("a file where the profile folder would go\n")
        program, window = self.run_once()
        window.go_to(self.pages.url("/check.html"))
        window.wait_for_page("Check", self.pages.url("/check.html"))
        check = [request for request in self.pages.requests if request.path == "/check.html"]
        self.assertEqual("kept=yes", check[0].headers.get("Cookie"), "cookies in memory")
        self.close(program, window)
        self.assertTrue(blocker.is_file())
        log = self.artifacts / "program-1.log"
        self.assertIn(f"the profile folder {blocker} cannot be used: Not a directory",
                      log.read_text(errors="replace"))


if __name__ == "__main__":
    unittest.main()
