// Dialogs of page scripts (alert, confirm, prompt, leaving the page) are WebKit's own, but no
// page can trap the user with them: a navigation the user asks for dismisses the dialog and
// goes ahead, and from the third dialog of one page a bar offers to stop that page's
// dialogs until it is left.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>

namespace toolkit::webkit {

struct PageFrame;

void AttachScriptDialogs(PageFrame& frame);

// Carries out a navigation the user asked for in `view` (load, back, forward, reload). A
// dialog showing is dismissed first, and the page's later dialogs are answered at once
// until the navigation leaves it; a page still blocking the navigation then is ended.
void NavigateDismissingDialogs(WebKitWebView* view, std::function<void()> navigate);

}  // namespace toolkit::webkit
