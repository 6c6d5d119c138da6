"""Top-level windows as the X server and the window manager see them (xprop, xwininfo)."""

import re

from .waiting import run_tool

_HEX = re.compile(r"0x[0-9a-fA-F]+")


def _property(window_args, name):
    """The value text of one property, or None when the window lacks it.

    xprop prints "NAME(TYPE) = value", or "NAME(WINDOW): window id # 0x..." for windows.
    """
    out = run_tool(["xprop", *window_args, name], check=False).strip()
    if not out.startswith(name) or out.endswith("not found.") or out.endswith("no such atom"):
        return None
    value = out[len(name):].lstrip("(ABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789)")
    value = value.removeprefix(" =").removeprefix(":").strip()
    return value.removeprefix("window id #").strip()


def client_windows():
    """Window ids of every window the window manager manages (_NET_CLIENT_LIST)."""
    value = _property(["-root"], "_NET_CLIENT_LIST")
    return [int(token, 16) for token in _HEX.findall(value or "")]


def stacking_order():
    """Managed windows from bottom to top (_NET_CLIENT_LIST_STACKING)."""
    value = _property(["-root"], "_NET_CLIENT_LIST_STACKING")
    return [int(token, 16) for token in _HEX.findall(value or "")]


def window_pid(window):
    value = _property(["-id", hex(window)], "_NET_WM_PID")
    return int(value) if value and value.isdigit() else None


def caption(window):
    """The window's title bar text (_NET_WM_NAME, else WM_NAME)."""
    return run_tool(["xdotool", "getwindowname", str(window)]).rstrip("\n")


def net_wm_state(window):
    """The _NET_WM_STATE atoms without their prefix, e.g. {"MAXIMIZED_VERT", "ABOVE"}."""
    value = _property(["-id", hex(window)], "_NET_WM_STATE") or ""
    return {atom.strip().removeprefix("_NET_WM_STATE_") for atom in value.split(",")
            if atom.strip()}


def window_types(window):
    """The _NET_WM_WINDOW_TYPE atoms without their prefix, e.g. {"NORMAL"} or {"DIALOG"}."""
    value = _property(["-id", hex(window)], "_NET_WM_WINDOW_TYPE") or ""
    return {atom.strip().removeprefix("_NET_WM_WINDOW_TYPE_") for atom in value.split(",")
            if atom.strip()}


def is_maximised(window):
    return {"MAXIMIZED_VERT", "MAXIMIZED_HORZ"} <= net_wm_state(window)


def is_above(window):
    return "ABOVE" in net_wm_state(window)


def window_info(window):
    """xwininfo's fields as a dict: 'Absolute upper-left X', 'Width', 'Map State', ..."""
    out = run_tool(["xwininfo", "-id", hex(window)])
    fields = {}
    for line in out.splitlines():
        key, sep, value = line.strip().partition(":")
        if sep:
            fields[key.strip()] = value.strip()
    return fields


def is_viewable(window):
    return window_info(window).get("Map State") == "IsViewable"


def geometry(window):
    """(x, y, width, height) of the window's client area on the screen."""
    info = window_info(window)
    return tuple(int(info[key]) for key in
                 ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))


def frame_extents(window):
    """(left, right, top, bottom) of the window manager's decoration around the window."""
    value = _property(["-id", hex(window)], "_NET_FRAME_EXTENTS")
    if not value:
        return (0, 0, 0, 0)
    return tuple(int(part) for part in value.split(","))


def windows_of_pid(pid):
    """Managed top-level windows whose _NET_WM_PID is pid, shown or not."""
    return [window for window in client_windows() if window_pid(window) == pid]


def visible_top_levels(pid):
    """Managed top-level windows of the process that a person can see on the screen."""
    return [window for window in windows_of_pid(pid)
            if is_viewable(window) and "HIDDEN" not in net_wm_state(window)]


def active_window():
    out = run_tool(["xdotool", "getactivewindow"], check=False).strip()
    return int(out) if out.isdigit() else None


def screen_size():
    """(width, height) of the screen."""
    width, height = run_tool(["xdotool", "getdisplaygeometry"]).split()
    return int(width), int(height)
