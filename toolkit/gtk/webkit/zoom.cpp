/*
 * Moves a view from its current zoom level to the one NextZoomLevel returns.
 */
#include "toolkit/gtk/webkit/zoom.h"

namespace toolkit::webkit {

void ChangeZoom(WebKitWebView* view, PageCommand zoom) {
  webkit_web_view_set_zoom_level(view, NextZoomLevel(webkit_web_view_get_zoom_level(view), zoom));
}

}  // namespace toolkit::webkit
