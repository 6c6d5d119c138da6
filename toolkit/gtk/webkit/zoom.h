// Page zoom: the whole page, text and images, per view; WebKit keeps a view's level across
// its navigations.
#pragma once

#include <webkit2/webkit2.h>

#include "toolkit/page_commands.h"

namespace toolkit::webkit {

// ZoomIn, ZoomOut or ZoomReset.
void ChangeZoom(WebKitWebView* view, PageCommand zoom);

}  // namespace toolkit::webkit
