"""What the screen shows, read from the X server: the pixels of an area, and the pointer's
cursor image (XFixes)."""

import ctypes
import ctypes.util

import gi

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk  # noqa: E402


def pixels(x, y, width, height):
    """The area's pixels as bytes, RGB(A) rows one after another, and the row stride."""
    Gdk.init([])
    root = Gdk.get_default_root_window()
    pixbuf = Gdk.pixbuf_get_from_window(root, x, y, width, height)
    if pixbuf is None:
        raise RuntimeError(f"could not read the screen's area {width}x{height}+{x}+{y}")
    return pixbuf.get_pixels(), pixbuf.get_rowstride(), pixbuf.get_n_channels()


def area_rgb(x, y, width, height):
    """The area's pixels as a list of (r, g, b), row by row."""
    data, stride, channels = pixels(x, y, width, height)
    return [tuple(data[row * stride + column * channels:][:3])
            for row in range(height) for column in range(width)]


class _CursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short),
                ("width", ctypes.c_ushort), ("height", ctypes.c_ushort),
                ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


_libraries = {}


def _library(name):
    if name not in _libraries:
        path = ctypes.util.find_library(name)
        if path is None:
            raise RuntimeError(f"lib{name} is not installed")
        _libraries[name] = ctypes.CDLL(path)
    return _libraries[name]


def cursor_image():
    """The cursor the pointer shows now: (width, height, hot spot x, hot spot y, pixels)."""
    xlib, xfixes = _library("X11"), _library("Xfixes")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xlib.XFree.argtypes = [ctypes.c_void_p]
    xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(_CursorImage)
    xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    display = xlib.XOpenDisplay(None)
    if not display:
        raise RuntimeError("cannot open the X display")
    try:
        image = xfixes.XFixesGetCursorImage(display)
        if not image:
            raise RuntimeError("XFixes gave no cursor image")
        try:
            shape = image.contents
            count = shape.width * shape.height
            return (shape.width, shape.height, shape.xhot, shape.yhot,
                    tuple(shape.pixels[i] & 0xFFFFFFFF for i in range(count)))
        finally:
            xlib.XFree(image)
    finally:
        xlib.XCloseDisplay(display)
