// Helpers shared by the toolkit's GTK implementation files.
#pragma once

#include <gtk/gtk.h>

#include <string_view>

#include "toolkit/control.h"

namespace toolkit::gtk {

inline GtkWidget* WidgetOf(const TControl& control) {
  return static_cast<GtkWidget*>(control.NativeWidget());
}

// A pixbuf of artwork at the given pixel size: its PNG rendering of that size when it carries
// one, else its SVG text rendered; nullptr when it cannot be read.
GdkPixbuf* PixbufFromArtwork(std::string_view artwork, int width, int height);

// The scale factor of the screen the program's windows open on.
int ScreenScale();

}  // namespace toolkit::gtk
