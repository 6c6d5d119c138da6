"""The real pointer and keyboard, driven with xdotool as a person would use them."""

from . import xwindows
from .waiting import run_tool, wait_for


def pointer_location():
    """(x, y) of the pointer on the screen."""
    fields = dict(part.split(":", 1) for part in
                  run_tool(["xdotool", "getmouselocation"]).split() if ":" in part)
    return int(fields["x"]), int(fields["y"])


def move_pointer(x, y, timeout=5.0):
    """Moves the pointer to (x, y) and waits until the server reports it there.

    `xdotool mousemove --sync` never returns when the pointer is already at the target, so
    the location is polled instead.
    """
    x, y = int(round(x)), int(round(y))
    run_tool(["xdotool", "mousemove", str(x), str(y)])
    wait_for(lambda: pointer_location() == (x, y), timeout, f"the pointer to reach {x},{y}")


def click_at(x, y, button=1, repeat=1):
    move_pointer(x, y)
    run_tool(["xdotool", "click", "--repeat", str(repeat), "--delay", "80", str(button)])


def key(*keys):
    """Presses key combinations in turn, e.g. key("ctrl+a", "Return")."""
    run_tool(["xdotool", "key", "--clearmodifiers", "--delay", "30", *keys])


def type_text(text, delay_ms=20):
    """Types text on the keyboard into whatever has the focus."""
    run_tool(["xdotool", "type", "--clearmodifiers", "--delay", str(delay_ms), "--", text],
             timeout=10.0 + len(text) * delay_ms / 1000.0 * 2)


def activate(window, timeout=5.0):
    """Asks the window manager to activate the window and waits until it is active."""
    run_tool(["xdotool", "windowactivate", str(window)], check=False)
    wait_for(lambda: xwindows.active_window() == window, timeout,
             f"window {hex(window)} to become the active window")


def close_box_position(window):
    """Screen point of the close box at the right end of the window manager's title bar."""
    x, y, width, _ = xwindows.geometry(window)
    _, right, top, _ = xwindows.frame_extents(window)
    if top <= 0:
        raise AssertionError(f"window {hex(window)} has no title bar to find a close box in")
    return x + width + right - top // 2, y - top // 2


def click_close_box(window):
    x, y = close_box_position(window)
    click_at(x, y)


def close_with_keyboard(window):
    """Activates the window and presses Alt+F4, the window manager's close key."""
    activate(window)
    key("alt+F4")
