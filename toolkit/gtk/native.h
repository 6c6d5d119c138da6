// Helpers shared by the toolkit's GTK implementation files.
#pragma once

#include <gtk/gtk.h>

#include <string_view>

#include "toolkit/control.h"

namespace toolkit::gtk {

inline GtkWidget* WidgetOf(const TControl& control) {
  return static_cast<GtkWidget*>(control.NativeWidget());
}

// A pixbuf of an SVG image rendered at the given pixel size; nullptr when it cannot be read.
GdkPixbuf* PixbufFromSvg(std::string_view svg, int width, int height);

// The scale factor of the screen the program's windows open on.
int ScreenScale();

}  // namespace toolkit::gtk
