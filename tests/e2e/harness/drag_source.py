"""A window of another program that a person drags a file from, as from a file manager. Run as
a script with the file's address, it shows a window at the screen's top right (away from the
windows it is dragged to) whose whole area offers the address as text/uri-list alone (as some file managers do), and prints "accepted" each time the window under a drag from it says it would
take the drop (a drop let go before that is refused)."""

import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

CAPTION = "Drag source"


def main(uri):
    window = Gtk.Window(title=CAPTION)
    window.set_default_size(160, 160)
    window.move(Gdk.Screen.get_default().get_width() - 200, 40)
    area = Gtk.EventBox()
    area.add(Gtk.Label(label="bookmarks.html"))
    area.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
    area.drag_source_add_uri_targets()
    area.connect("drag-data-get", lambda _w, _c, data, _i, _t: data.set_uris([uri]))

    def said(_context, action):
        if action:
            print("accepted", flush=True)

    area.connect("drag-begin", lambda _w, context: context.connect("action-changed", said))
    window.add(area)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main(sys.argv[1])
