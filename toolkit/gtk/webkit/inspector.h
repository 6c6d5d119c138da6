// WebKit's web inspector, for every view: F12 and Ctrl+Shift+I open and close it, "Inspect
// Element" opens it.
#pragma once

#include "toolkit/gtk/webkit/page_frame.h"

namespace toolkit::webkit {

void AttachInspector(PageFrame& frame);
void ToggleInspector(WebKitWebView* view);

}  // namespace toolkit::webkit
