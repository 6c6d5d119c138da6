// WebKit's web inspector, for every view: F12, Ctrl+Shift+I and "Inspect Element".
#pragma once

#include "toolkit/gtk/webkit/page_frame.h"

namespace toolkit::webkit {

void AttachInspector(PageFrame& frame);
void ShowInspector(WebKitWebView* view);

}  // namespace toolkit::webkit
