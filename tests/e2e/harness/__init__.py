"""End-to-end harness: drives the built program in a private desktop session as a person
would (see tests/e2e/README.md for the list of helpers)."""

from . import accessibility, dialogs, interact, main_window, xwindows
from .artifacts import artifacts_root, save_failure_artifacts, screenshot
from .case import E2ECase
from .main_window import MainWindow
from .pages import (START_PAGE_PATH, START_PAGE_PORT, Attachment, PageServer, Streamed, html_page,
                    redirect)
from .program import (FAVOURITES_FILE, MAIN_CAPTION, Program, built_executable, install_copy,
                      stop_all_programs)
from .users import install_copy_for, run_as, unprivileged_user
from .waiting import WaitTimeout, run_tool, wait_for

__all__ = [
    "accessibility", "dialogs", "interact", "main_window", "xwindows", "MainWindow",
    "artifacts_root", "save_failure_artifacts", "screenshot", "E2ECase",
    "START_PAGE_PATH", "START_PAGE_PORT", "Attachment", "PageServer", "Streamed", "html_page",
    "redirect",
    "FAVOURITES_FILE", "MAIN_CAPTION", "Program", "built_executable", "install_copy",
    "stop_all_programs", "install_copy_for", "run_as", "unprivileged_user",
    "WaitTimeout", "run_tool", "wait_for",
]
