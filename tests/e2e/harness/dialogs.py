"""The program's standard error box, read and answered as a person would."""

from . import accessibility, interact, xwindows
from .waiting import DEFAULT_TIMEOUT_S, wait_for

DIALOG_ROLES = ("alert", "dialog")


class ErrorBox:
    def __init__(self, caption, message, accessible):
        self.caption = caption
        self.message = message
        self.accessible = accessible

    def __repr__(self):
        return f"ErrorBox(caption={self.caption!r}, message={self.message!r})"


def _ok_button(dialog):
    buttons = accessibility.find_all(dialog, "push button", "OK", showing=True)
    return buttons[0] if buttons else None


def _gone(dialog):
    try:
        return not accessibility.is_showing(dialog)
    except Exception:  # noqa: BLE001 - a destroyed window no longer answers
        return True


def shown_error_boxes(application):
    """The application's shown dialogs that have an OK button."""
    return [window for window in accessibility.windows(application)
            if accessibility.role(window) in DIALOG_ROLES and accessibility.is_showing(window)
            and _ok_button(window) is not None]


def dialog_caption(pid):
    """The title bar text of the process's shown dialog window (the active one if several);
    AT-SPI names a message box by its kind ("Error"), not by its caption."""
    dialogs = [window for window in xwindows.visible_top_levels(pid)
               if "DIALOG" in xwindows.window_types(window)]
    active = xwindows.active_window()
    chosen = active if active in dialogs else (dialogs[0] if len(dialogs) == 1 else None)
    return xwindows.caption(chosen) if chosen else None


def read_error_box(program, dialog):
    labels = [accessibility.name(label) for label in
              accessibility.find_all(dialog, "label", showing=True)]
    message = "\n".join(text for text in labels if text and text != "OK")
    return ErrorBox(dialog_caption(program.pid), message, dialog)


def wait_for_error_box(program, timeout=DEFAULT_TIMEOUT_S):
    """Waits for the program to show an error box and returns what it shows."""
    application = program.application(timeout)
    dialog = wait_for(lambda: next(iter(shown_error_boxes(application)), None), timeout,
                      "an error box with an OK button")
    wait_for(lambda: dialog_caption(program.pid) is not None, timeout,
             "the error box's window on the screen")
    return read_error_box(program, dialog)


def press_ok(program, timeout=DEFAULT_TIMEOUT_S):
    """Waits for an error box, clicks its OK button with the pointer and waits until it is
    gone. Returns what the box showed (caption, message)."""
    box = wait_for_error_box(program, timeout)
    interact.click_at(*accessibility.centre(_ok_button(box.accessible)))
    wait_for(lambda: _gone(box.accessible), timeout,
             f"the error box {box.message!r} to close after OK")
    return box
