// Helpers shared by the toolkit's GTK implementation files.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <string_view>

#include "toolkit/control.h"

namespace toolkit::gtk {

inline GtkWidget* WidgetOf(const TControl& control) {
  return static_cast<GtkWidget*>(control.NativeWidget());
}

// A pixbuf of artwork at the given pixel size: its PNG rendering of that size when it carries
// one, else its SVG text rendered; nullptr when it cannot be read.
GdkPixbuf* PixbufFromArtwork(std::string_view artwork, int width, int height);

// Layouts give sizes in pixels at 96 DPI. These follow the screen's resolution, which holds
// the desktop's DPI and its text scale (Xft.dpi, GDK_DPI_SCALE): at 144 DPI a size is 1.5
// times as large, in GTK's logical pixels (which the integer scale factor multiplies again).
double DesignPixelFactor();
int FromDesignPixels(int pixels);

// A font's character height in pixels at 96 DPI as CSS points, which GTK scales with the
// screen's resolution.
std::string DesignPixelsAsPoints(int pixels);

}  // namespace toolkit::gtk
