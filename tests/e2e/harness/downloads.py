"""A home of its own for a case that downloads, and the downloads window as a person sees it."""

import tempfile
import time
from pathlib import Path

from . import accessibility, interact, xwindows
from .waiting import DEFAULT_TIMEOUT_S, wait_for

DOWNLOADS_CAPTION = "Downloads"


class Home:
    """A fresh HOME with its XDG folders; download_dir set writes the XDG DOWNLOAD entry."""

    def __init__(self, download_dir="Incoming"):
        self.path = Path(tempfile.mkdtemp(prefix="tamlo-home-"))
        config = self.path / ".config"
        config.mkdir()
        if download_dir:
            (config / "user-dirs.dirs").write_text(f'XDG_DOWNLOAD_DIR="$HOME/{download_dir}"\n')
        self.downloads = self.path / (download_dir or "Downloads")

    def install_opener(self):
        """Makes a recording program the desktop's handler for text files and folders;
        returns the file where it writes each address it is asked to open, one a line."""
        record = self.path / "opened.txt"
        script = self.path / "opener.sh"
        script.write_text(f'#!/bin/sh\necho "$1" >> "{record}"\n')
        script.chmod(0o755)
        applications = self.path / ".local/share/applications"
        applications.mkdir(parents=True)
        (applications / "tamlo-test-opener.desktop").write_text(
            "[Desktop Entry]\nType=Application\nName=Test opener\n"
            f"Exec={script} %u\nMimeType=text/plain;inode/directory;\nNoDisplay=true\n")
        (self.path / ".config/mimeapps.list").write_text(
            "[Default Applications]\ntext/plain=tamlo-test-opener.desktop\n"
            "inode/directory=tamlo-test-opener.desktop\n")
        return record

    def environment(self):
        return {"HOME": str(self.path), "XDG_CONFIG_HOME": str(self.path / ".config"),
                "XDG_DATA_HOME": str(self.path / ".local/share"),
                "XDG_CACHE_HOME": str(self.path / ".cache"),
                "XDG_STATE_HOME": str(self.path / ".local/state")}

    def files(self):
        """{name: bytes} of the download folder."""
        if not self.downloads.is_dir():
            return {}
        return {entry.name: entry.read_bytes() for entry in self.downloads.iterdir()}


class DownloadsWindow:
    """The downloads window of an application: its rows, their status and buttons."""

    def __init__(self, application, timeout=DEFAULT_TIMEOUT_S):
        self.application = application
        self.frame = accessibility.find(application, "frame", DOWNLOADS_CAPTION, timeout=timeout)

    def row(self, name, timeout=DEFAULT_TIMEOUT_S):
        return accessibility.find(self.frame, "list item", name, timeout=timeout)

    def labels(self, name):
        return [accessibility.name(label) for label in
                accessibility.find_all(self.row(name), "label")]

    def wait_for_status(self, name, starts_with, timeout=DEFAULT_TIMEOUT_S):
        """Waits until the row of name shows a label starting with starts_with."""
        def shown():
            return next((text for text in self.labels(name) if text.startswith(starts_with)),
                        None)
        try:
            return wait_for(shown, timeout, f"{name!r} to show {starts_with!r}")
        except Exception:
            raise AssertionError(f"{name!r} shows {self.labels(name)!r}, not {starts_with!r}")

    def button(self, name, caption):
        return accessibility.find(self.row(name), "push button", caption)

    def click(self, name, caption):
        interact.click_at(*accessibility.centre(self.button(name, caption)))


def dialogs_named(application, caption):
    """The shown dialogs (or alerts) of the application with this caption."""
    return [window for window in accessibility.windows(application)
            if accessibility.name(window) == caption and accessibility.is_showing(window)
            and accessibility.role(window) in ("dialog", "alert")]


def wait_for_dialog(application, caption, timeout=DEFAULT_TIMEOUT_S):
    return wait_for(lambda: next(iter(dialogs_named(application, caption)), None), timeout,
                    f"a dialog {caption!r}")


def dialog_texts(dialog):
    return [accessibility.name(label) for label in accessibility.find_all(dialog, "label")]


def press(dialog, caption, timeout=DEFAULT_TIMEOUT_S):
    """Clicks the dialog's button once the dialog is on the screen where the button is: its
    accessible shows as soon as the program maps it, a moment before the window manager has
    put it on the screen, and a click meanwhile lands on the window below."""
    button = accessibility.find(dialog, "push button", caption)

    def on_screen():
        x, y = accessibility.centre(button)
        return (x, y) if _shows_at(dialog, x, y) else None
    interact.click_at(*wait_for(on_screen, timeout, f"the dialog's {caption!r} on the screen"))


def _shows_at(dialog, x, y):
    """Whether a visible top-level X window of the dialog's program, captioned as the
    dialog is named, covers the point."""
    name = accessibility.name(dialog)
    for window in xwindows.visible_top_levels(dialog.get_process_id()):
        if xwindows.caption(window) == name:
            left, top, width, height = xwindows.geometry(window)
            if left <= x < left + width and top <= y < top + height:
                return True
    return False


def wait_gone(application, caption, timeout=DEFAULT_TIMEOUT_S):
    wait_for(lambda: not dialogs_named(application, caption), timeout,
             f"the dialog {caption!r} to close")


def settle(seconds=1.5):
    """A short wait after an action whose effect must not come."""
    time.sleep(seconds)
