"""The program's windows and widgets through AT-SPI (python3-pyatspi).

libatspi's cache stays on (turning it off deadlocked here); each read below clears the
cache of the object first, or names and states would be stale.
"""

import pyatspi  # noqa: F401 - initialises libatspi for the Atspi bindings below
from gi.repository import Atspi, GLib

from .waiting import DEFAULT_TIMEOUT_S, wait_for


def fresh(accessible):
    Atspi.Accessible.clear_cache(accessible)
    return accessible


def name(accessible):
    return fresh(accessible).get_name() or ""


def role(accessible):
    """The role as AT-SPI spells it: "frame", "push button", "text", "alert", ..."""
    return accessible.get_role_name()


def states(accessible):
    """State names such as {"showing", "visible", "enabled", "sensitive", "checked"}."""
    state_set = fresh(accessible).get_state_set()
    return {state.value_nick for state in state_set.get_states()}


def is_showing(accessible):
    return "showing" in states(accessible)


def is_enabled(accessible):
    return {"enabled", "sensitive"} <= states(accessible)


def children(accessible):
    fresh(accessible)
    count = accessible.get_child_count()
    found = (accessible.get_child_at_index(index) for index in range(count))
    return [child for child in found if child is not None]


def _readable_children(accessible):
    """The children, or none when the object's process has gone: a killed web process leaves
    its page's objects in the tree, answering every question with an error."""
    try:
        return children(accessible)
    except GLib.Error:
        return []


def walk(root, max_depth=64):
    """The root and its descendants, depth first."""
    pending = [(root, 0)]
    while pending:
        accessible, depth = pending.pop()
        yield accessible
        if depth < max_depth:
            pending.extend((child, depth + 1)
                           for child in reversed(_readable_children(accessible)))


def _matches(accessible, role_name, accessible_name, showing):
    try:
        return _has(accessible, role_name, accessible_name, showing)
    except GLib.Error:  # an object of a process that has gone
        return False


def _has(accessible, role_name, accessible_name, showing):
    if role_name is not None and role(accessible) != role_name:
        return False
    if accessible_name is not None and name(accessible) != accessible_name:
        return False
    return showing is None or is_showing(accessible) == showing


def find_all(root, role_name=None, accessible_name=None, showing=None):
    """Every descendant of root with the role and accessible name (None matches any)."""
    return [accessible for accessible in walk(root)
            if _matches(accessible, role_name, accessible_name, showing)]


def find(root, role_name, accessible_name, showing=True, timeout=DEFAULT_TIMEOUT_S):
    """Waits for a widget with the role and accessible name below root and returns it."""
    def first():
        matches = find_all(root, role_name, accessible_name, showing)
        return matches[0] if matches else None
    shown = {True: "shown ", False: "hidden ", None: ""}[showing]
    return wait_for(first, timeout, f"a {shown}{role_name} named {accessible_name!r}")


def applications():
    return children(Atspi.get_desktop(0))


def application_of_pid(pid, timeout=DEFAULT_TIMEOUT_S):
    """Waits for the accessible application of the process and returns it."""
    def lookup():
        for application in applications():
            if application.get_process_id() == pid:
                return application
        return None
    return wait_for(lookup, timeout, f"process {pid} on the accessibility bus")


def applications_named(application_name):
    return [application for application in applications() if name(application) ==
            application_name]


def windows(application):
    """The application's top-level windows (frames, dialogs, alerts), shown or hidden."""
    return children(application)


def extents(accessible):
    """(x, y, width, height) of the widget on the screen."""
    box = fresh(accessible).get_extents(Atspi.CoordType.SCREEN)
    return box.x, box.y, box.width, box.height


def centre(accessible):
    x, y, width, height = extents(accessible)
    if width <= 0 or height <= 0:
        raise AssertionError(f"{role(accessible)} {name(accessible)!r} has no area on screen")
    return x + width // 2, y + height // 2


def text(accessible):
    """The whole text of a widget with the Text interface (an entry, a label, a document)."""
    if "Text" not in fresh(accessible).get_interfaces():
        raise AssertionError(f"{role(accessible)} {name(accessible)!r} holds no text")
    return Atspi.Text.get_text(accessible, 0, Atspi.Text.get_character_count(accessible))


def dump(root, max_depth=64):
    """An indented listing of role, name and states, for a failed case's artifacts."""
    lines = []

    def visit(accessible, depth):
        try:
            line = (f"{'  ' * depth}{role(accessible)} {name(accessible)!r} "
                    f"[{' '.join(sorted(states(accessible)))}]")
            kids = children(accessible) if depth < max_depth else []
        except Exception as error:  # noqa: BLE001 - a dump lists what it can
            lines.append(f"{'  ' * depth}<unreadable: {error}>")
            return
        lines.append(line)
        for child in kids:
            visit(child, depth + 1)

    visit(root, 0)
    return "\n".join(lines) + "\n"
