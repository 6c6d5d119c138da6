"""Base class of the end-to-end cases: programs and page servers ended after each case,
artifacts saved when a case fails."""

import shutil
import tempfile
import unittest
from pathlib import Path

from . import artifacts
from .main_window import MainWindow
from .pages import START_PAGE_PATH, START_PAGE_PORT, PageServer
from .program import Program


def _problem_count(result):
    return len(result.failures) + len(result.errors) if result else 0


class E2ECase(unittest.TestCase):
    """Cases use self.start_program() and self.serve_pages(); both end with the case.

    When a case fails, its screenshot, window list, accessible tree, program log and the
    program's folder are kept in artifacts_root()/<case id>; otherwise that folder goes.
    """

    def setUp(self):
        self.artifacts = artifacts.folder_for_case(self.id())
        shutil.rmtree(self.artifacts, ignore_errors=True)
        self.artifacts.mkdir(parents=True)
        self._result = getattr(getattr(self, "_outcome", None), "result", None)
        self._problems_before = _problem_count(self._result)
        self._failed = False
        self._programs = []
        self._servers = []
        self.addCleanup(self._drop_artifacts_unless_failed)
        # The browser keeps a profile in the XDG folders: each case has folders of its own,
        # shared by the programs it starts, so no case sees another's cookies or cache.
        self.profile_home = Path(tempfile.mkdtemp(prefix="tamlo-e2e-home-"))
        self.addCleanup(shutil.rmtree, self.profile_home, ignore_errors=True)

    def tearDown(self):
        # Runs before the cleanups, so the programs are still on the screen.
        self._failed = self._result is None or _problem_count(self._result) > \
            self._problems_before
        if self._failed:
            artifacts.save_failure_artifacts(self.artifacts, self._programs, self._servers)

    def _drop_artifacts_unless_failed(self):
        if not self._failed:
            shutil.rmtree(self.artifacts, ignore_errors=True)

    def profile_environment(self):
        """HOME and XDG folders of this case (those start_program gives by default)."""
        return {"HOME": str(self.profile_home), "XDG_DATA_HOME": str(self.profile_home / ".local/share"),
                "XDG_CACHE_HOME": str(self.profile_home / ".cache"),
                "XDG_CONFIG_HOME": str(self.profile_home / ".config"),
                "XDG_STATE_HOME": str(self.profile_home / ".local/state")}

    def start_program(self, **options):
        """Copies the built program into a fresh folder and starts it (see Program), with
        this case's HOME and XDG folders unless env names others."""
        log = self.artifacts / f"program-{len(self._programs) + 1}.log"
        options["env"] = {**self.profile_environment(), **(options.get("env") or {})}
        program = Program(log_path=log, **options)
        self._programs.append(program)
        self.addCleanup(program.stop)
        return program.start()

    def start_at_start_page(self, pages, start_title, timeout=30.0, env=None):
        """Serves pages, starts the program (with env) and waits for its start page with that
        title; the server, the program and its main window are self.pages, .program and
        .window."""
        self.pages = self.serve_pages(pages)
        self.program = self.start_program(env=env)
        self.window = MainWindow(self.program.pid)
        self.window.wait_for_page(start_title, self.pages.url(START_PAGE_PATH), timeout=timeout)

    def serve_pages(self, pages=None, port=START_PAGE_PORT, tls=None):
        """Serves pages on 127.0.0.1 (the test builds' start page port by default; over
        HTTPS with tls, an ssl.SSLContext)."""
        server = PageServer(pages, port, tls).start()
        self._servers.append(server)
        self.addCleanup(server.stop)
        return server
