"""Every caption a window shows, as the X server announces it: `xprop -spy` prints the
window's _NET_WM_NAME each time the program sets it, so a caption shown for a millisecond,
or set again to the same text, is seen too."""

import subprocess
import threading
import time

from .waiting import DEFAULT_TIMEOUT_S, wait_for

_PREFIX = "_NET_WM_NAME = "


def _unquote(value):
    """The text of xprop's value: nothing for an empty caption, else "..." in which a
    backslash escapes a quote, a backslash or three octal digits."""
    value = value.rstrip("\n")
    if value == "":
        return ""
    if len(value) < 2 or not (value.startswith('"') and value.endswith('"')):
        return None
    text, inner, at = [], value[1:-1], 0
    while at < len(inner):
        if inner[at] == "\\" and inner[at + 1:at + 4].isdigit():
            text.append(chr(int(inner[at + 1:at + 4], 8)))
            at += 4
        elif inner[at] == "\\" and at + 1 < len(inner):
            text.append(inner[at + 1])
            at += 2
        else:
            text.append(inner[at])
            at += 1
    return "".join(text)


class CaptionWatcher:
    """Records the captions of an X window from now on: .shown() lists them in order,
    the caption the window had when the watch began first."""

    def __init__(self, window, timeout=DEFAULT_TIMEOUT_S):
        self._lock = threading.Lock()
        self._captions = []
        self._process = subprocess.Popen(
            ["xprop", "-spy", "-notype", "-id", hex(window), "_NET_WM_NAME"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, errors="replace")
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        wait_for(lambda: self.shown(), timeout, f"xprop to report the caption of {hex(window)}")

    def _read(self):
        for line in self._process.stdout:
            if line.startswith(_PREFIX):
                caption = _unquote(line[len(_PREFIX):])
                if caption is not None:
                    with self._lock:
                        self._captions.append((time.monotonic(), caption))

    def shown(self):
        with self._lock:
            return [caption for _, caption in self._captions]

    def shown_with_times(self):
        with self._lock:
            return list(self._captions)

    def changes(self):
        """The captions set since the watch began."""
        return self.shown()[1:]

    def stop(self):
        if self._process.poll() is None:
            self._process.terminate()
            try:
                self._process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self._process.kill()
                self._process.wait()
        self._reader.join(timeout=5)
        self._process.stdout.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
