"""The browser's main window as a person uses it: its toolbar buttons, its address box, its
caption, typed into with the real keyboard and clicked with the real pointer."""

import time

from . import accessibility, dialogs, interact, xwindows
from .waiting import DEFAULT_TIMEOUT_S, WaitTimeout, wait_for

START_TIMEOUT_S = 30.0
# How long a case watches for an effect that must not come (no request, no new caption).
SETTLE_S = 1.5
ADDRESS_BOX_NAME = "Address"
BUTTON_ROLES = ("push button", "toggle button")


def _hex_entry_keys(character):
    # GTK's own input method takes ctrl+shift+u, hex digits and a space as one character;
    # it is how a person types a tab or a control character into a one-line entry.
    return ["ctrl+shift+u", *f"{ord(character):x}", "space"]


def type_text_with_controls(text):
    """Types text into the focused entry; characters below code 32 (tabs, control
    characters), which the keyboard would use for other things, go in by hex entry."""
    run = []
    for character in text:
        if ord(character) >= 32:
            run.append(character)
            continue
        if run:
            interact.type_text("".join(run))
            run = []
        interact.key(*_hex_entry_keys(character))
    if run:
        interact.type_text("".join(run))


class MainWindow:
    """The main window of the program running as pid (the first one it shows)."""

    def __init__(self, pid, timeout=START_TIMEOUT_S):
        self.pid = pid
        # Its caption changes as soon as the start page loads, so it is found by its pid.
        self.x_window = wait_for(lambda: next(iter(xwindows.visible_top_levels(pid)), None),
                                 timeout, f"a visible window of process {pid}")
        self.application = accessibility.application_of_pid(pid, timeout)
        self._widgets = {}
        self._first_page_shown = False

    # --- widgets -------------------------------------------------------------------------
    def address_box(self):
        if ADDRESS_BOX_NAME not in self._widgets:
            self._widgets[ADDRESS_BOX_NAME] = accessibility.find(
                self.application, "text", ADDRESS_BOX_NAME, timeout=START_TIMEOUT_S)
        return self._widgets[ADDRESS_BOX_NAME]

    def button(self, caption):
        """The toolbar button with this caption (a push or a check button)."""
        key = ("button", caption)
        if key not in self._widgets:
            self._widgets[key] = wait_for(
                lambda: next((found for role in BUTTON_ROLES for found in
                              accessibility.find_all(self.application, role, caption,
                                                     showing=True)), None),
                START_TIMEOUT_S, f"a shown toolbar button named {caption!r}")
        return self._widgets[key]

    def toolbar(self):
        return accessibility.find(self.application, "tool bar", None, timeout=START_TIMEOUT_S)

    # --- what a person sees ------------------------------------------------------------
    def caption(self):
        return xwindows.caption(self.x_window)

    def address(self):
        return accessibility.text(self.address_box())

    def is_enabled(self, caption):
        return accessibility.is_enabled(self.button(caption))

    def enabled_states(self, captions):
        return {caption: self.is_enabled(caption) for caption in captions}

    def shown_messages(self):
        """Message boxes and any window shown besides the main one (none are expected)."""
        boxes = [accessibility.name(box) for box in dialogs.shown_error_boxes(self.application)]
        others = [xwindows.caption(window) for window in xwindows.visible_top_levels(self.pid)
                  if window != self.x_window]
        return boxes + others

    # --- what a person does ------------------------------------------------------------
    def click(self, caption):
        interact.click_at(*accessibility.centre(self.button(caption)))

    def type_address(self, text):
        """Clicks into the address box, selects all its text and types text over it (an
        empty text deletes it)."""
        interact.click_at(*accessibility.centre(self.address_box()))
        interact.key("ctrl+a")
        if text:
            type_text_with_controls(text)
        else:
            interact.key("BackSpace")
        self._wait_showing(text, self.address, DEFAULT_TIMEOUT_S,
                           f"the address box to hold {text!r}")

    def go_to(self, text):
        self.type_address(text)
        self.click("Go")

    # --- waiting -------------------------------------------------------------------------
    def wait_for_page(self, title, address, timeout=DEFAULT_TIMEOUT_S):
        """Waits until the caption is title and the address box holds address. The first
        page waited for comes with the program's start, and is given the start's time."""
        if not self._first_page_shown:
            timeout = max(timeout, START_TIMEOUT_S)
        self._wait_showing((title, address), lambda: (self.caption(), self.address()), timeout,
                           f"caption and address {(title, address)!r}")
        self._first_page_shown = True

    @staticmethod
    def _wait_showing(expected, read, timeout, what):
        try:
            wait_for(lambda: read() == expected, timeout, what)
        except WaitTimeout as timeout_error:
            raise WaitTimeout(f"{timeout_error}; it shows {read()!r}") from None

    @staticmethod
    def settle():
        """A short wait after an action whose effect must not come."""
        time.sleep(SETTLE_S)
