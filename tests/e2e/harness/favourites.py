"""The favourites as a person meets them: the toolbar's Add and Favoritas, the "Favoritas"
window and its list, and the favourites file read back from disk."""

import os
import subprocess
from pathlib import Path

from . import accessibility, interact, xwindows
from .program import program_environment
from .waiting import DEFAULT_TIMEOUT_S, wait_for

FAVOURITES_CAPTION = "Favoritas"
LIST_NAME = "Favourites"
ADD_LABEL = "Add"
FAVORITAS_LABEL = "Favoritas"
SETTLE_S = 1.5


# --- the favourites file ---------------------------------------------------------------

# Groups whose text is not part of the document's text.
_SKIPPED_DESTINATIONS = {
    "fonttbl", "colortbl", "stylesheet", "info", "pict", "fldinst", "header", "footer",
    "headerl", "headerr", "footerl", "footerr", "footnote", "object", "listtable",
    "listoverridetable", "revtbl", "rsidtbl", "generator", "xmlnstbl", "themedata",
}
_SYMBOLS = {"emdash": "\u2014", "endash": "\u2013", "bullet": "\u2022", "lquote": "\u2018",
            "rquote": "\u2019", "ldblquote": "\u201c", "rdblquote": "\u201d", "tab": "\t",
            "emspace": "\u2003", "enspace": "\u2002"}
_BREAKS = {"par", "line", "sect", "page"}


class _Group:
    def __init__(self, skip=False, unicode_skip=1):
        self.skip = skip
        self.unicode_skip = unicode_skip


def rtf_paragraphs(data):
    """The paragraphs of an RTF document as text, a reader of our own: groups, control
    words, \\'hh in the document's ANSI code page, \\uN with \\ucN, skipped destinations.
    A paragraph break ends a paragraph; text after the last break is one more."""
    text = data.decode("latin-1")
    code_page = "cp1252"
    paragraphs, current = [], []
    pending = bytearray()  # \'hh bytes, decoded together so multi-byte code pages work
    stack = [_Group()]
    to_skip = 0  # characters still to drop after a \uN
    index = 0

    def flush():
        if pending:
            current.append(pending.decode(code_page, errors="replace"))
            pending.clear()

    def emit(chars):
        if not stack[-1].skip:
            flush()
            current.append(chars)

    while index < len(text):
        char = text[index]
        if char == "{":
            flush()
            stack.append(_Group(stack[-1].skip, stack[-1].unicode_skip))
            to_skip = 0
            index += 1
        elif char == "}":
            flush()
            if len(stack) > 1:
                stack.pop()
            to_skip = 0
            index += 1
        elif char in "\r\n":
            index += 1
        elif char != "\\":
            if to_skip:
                to_skip -= 1
            else:
                emit(char)
            index += 1
        else:
            following = text[index + 1:index + 2]
            if following == "'":
                if to_skip:
                    to_skip -= 1
                elif not stack[-1].skip:
                    pending.append(int(text[index + 2:index + 4], 16))
                index += 4
                continue
            if not following.isalpha():
                index += 2
                if following == "*":
                    stack[-1].skip = True
                elif following in "\\{}":
                    if to_skip:
                        to_skip -= 1
                    else:
                        emit(following)
                elif following == "~":
                    emit("\u00a0")
                elif following in "\r\n":
                    flush()
                    if not stack[-1].skip:
                        paragraphs.append("".join(current))
                        current.clear()
                continue
            end = index + 1
            while end < len(text) and text[end].isalpha():
                end += 1
            word = text[index + 1:end]
            number_end = end
            if number_end < len(text) and text[number_end] == "-":
                number_end += 1
            while number_end < len(text) and text[number_end].isdigit():
                number_end += 1
            argument = text[end:number_end]
            index = number_end
            if index < len(text) and text[index] == " ":
                index += 1
            value = int(argument) if argument not in ("", "-") else None
            if word in _SKIPPED_DESTINATIONS:
                stack[-1].skip = True
            elif word == "ansicpg" and value:
                code_page = f"cp{value}"
            elif word == "uc" and value is not None:
                stack[-1].unicode_skip = value
            elif word == "u" and value is not None:
                emit(chr(value + 65536 if value < 0 else value))
                to_skip = stack[-1].unicode_skip
            elif word in _BREAKS:
                flush()
                if not stack[-1].skip:
                    paragraphs.append("".join(current))
                    current.clear()
            elif word in _SYMBOLS:
                emit(_SYMBOLS[word])
    flush()
    if current:
        paragraphs.append("".join(current))
    return _joined_surrogates(paragraphs)


def _joined_surrogates(paragraphs):
    return [paragraph.encode("utf-16", "surrogatepass").decode("utf-16")
            for paragraph in paragraphs]


def without_trailing_empty(paragraphs):
    paragraphs = list(paragraphs)
    while paragraphs and paragraphs[-1] == "":
        paragraphs.pop()
    return paragraphs


def file_paragraphs(path):
    """The favourites file's paragraphs, without empty ones at the end; it must be RTF."""
    data = Path(path).read_bytes()
    if not data.startswith(b"{\\rtf"):
        raise AssertionError(f"{path} is not RTF: it begins with {data[:40]!r}")
    return without_trailing_empty(rtf_paragraphs(data))


def short_date(env=None):
    """Today's date in the short date format of the locale the program gets (%x)."""
    script = ("import locale, time; locale.setlocale(locale.LC_ALL, ''); "
              "print(time.strftime('%x'))")
    done = subprocess.run(["/usr/bin/python3", "-c", script], env=program_environment(env),
                          capture_output=True, text=True, timeout=10, check=True)
    return done.stdout.rstrip("\n")


# --- the windows ------------------------------------------------------------------------

def toolbar_button(application, label):
    return accessibility.find(application, "toggle button", label)


def is_checked(accessible):
    return "checked" in accessibility.states(accessible)


def click_toolbar_button(application, label, timeout=DEFAULT_TIMEOUT_S):
    """Clicks a check button of the toolbar and waits until the program has handled the
    click: its pressed look changes only inside the click's dispatch, and the accessible
    state is answered by the program's own main loop after that dispatch ended."""
    button = toolbar_button(application, label)
    was_checked = is_checked(button)
    interact.click_at(*accessibility.centre(button))
    wait_for(lambda: is_checked(button) != was_checked, timeout,
             f"the {label!r} button to take the click")
    return button


class FavouritesWindow:
    def __init__(self, program, x_window, accessible_list):
        self.program = program
        self.x_window = x_window
        self.list = accessible_list

    def text(self):
        return accessibility.text(self.list)

    def close_with_close_box(self, timeout=DEFAULT_TIMEOUT_S):
        interact.click_close_box(self.x_window)
        wait_until_closed(self.program, timeout)


def is_favourites_shown(program):
    return any(xwindows.caption(window) == FAVOURITES_CAPTION
               for window in program.visible_top_levels())


def wait_until_closed(program, timeout=DEFAULT_TIMEOUT_S):
    wait_for(lambda: not is_favourites_shown(program), timeout,
             "the Favoritas window to go from the screen")


def open_favourites(program, timeout=DEFAULT_TIMEOUT_S):
    """Clicks Favoritas and waits for the window and its list; the click does not return
    to the program's loop until the window closes, so nothing waits for the button."""
    application = program.application()
    button = toolbar_button(application, FAVORITAS_LABEL)
    interact.click_at(*accessibility.centre(button))
    x_window = program.x_window(FAVOURITES_CAPTION, timeout)
    accessible_list = accessibility.find(application, "text", LIST_NAME, timeout=timeout)
    return FavouritesWindow(program, x_window, accessible_list)


def character_centre(accessible, offset, timeout=DEFAULT_TIMEOUT_S):
    """Screen point at the middle of the character, once the view has laid out its line.

    Text put into a view as its window shows is laid out at the view's next idle; until
    then the view places every line at the first line's top, and a click there lands on
    the first line.
    """
    box = wait_for(lambda: _laid_out_box(accessible, offset), timeout,
                   f"character {offset} of the text laid out on the screen")
    return box.x + box.width // 2, box.y + box.height // 2


def _laid_out_box(accessible, offset):
    """The character's box on the screen, or None while it has no area or its line does not
    lie below the line before it."""
    from gi.repository import Atspi
    text = accessibility.fresh(accessible)
    box = Atspi.Text.get_character_extents(text, offset, Atspi.CoordType.SCREEN)
    if box.width <= 0 or box.height <= 0:
        return None
    line_break = accessibility.text(accessible).rfind("\n", 0, offset)
    if line_break < 0:
        return box
    above = Atspi.Text.get_character_extents(text, line_break, Atspi.CoordType.SCREEN)
    return box if above.height > 0 and above.y + above.height <= box.y else None


def is_on_screen(accessible, offset):
    """Whether the character at offset is inside the visible part of the widget."""
    from gi.repository import Atspi
    box = Atspi.Text.get_character_extents(accessibility.fresh(accessible), offset,
                                           Atspi.CoordType.SCREEN)
    left, top, width, height = accessibility.extents(accessible)
    return (box.height > 0 and left <= box.x < left + width
            and top <= box.y and box.y + box.height <= top + height)


def click_text(accessible, piece, button=1):
    """Clicks the middle character of the first occurrence of piece in the widget's text."""
    whole = accessibility.text(accessible)
    start = whole.find(piece)
    if start < 0:
        raise AssertionError(f"{piece!r} is not in the text {whole!r}")
    interact.click_at(*character_centre(accessible, start + len(piece) // 2), button=button)


def folder_entries(folder):
    """Names of the files in the folder, the executable's included."""
    return sorted(os.listdir(folder))


def main_x_window(program, timeout=30.0):
    """The main window, found by the program's pid: its caption follows the page title."""
    return wait_for(lambda: next((window for window in program.visible_top_levels()
                                  if xwindows.caption(window) != FAVOURITES_CAPTION), None),
                    timeout, f"a visible main window of process {program.pid}")


def is_stacked_above(upper, lower):
    order = xwindows.stacking_order()
    return upper in order and lower in order and order.index(upper) > order.index(lower)
