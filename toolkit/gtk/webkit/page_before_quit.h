// Closing the main window lets the main pane's page speak first: a page with a
// `beforeunload` handler (a form being filled in, say) has the user asked whether to leave
// it, as a navigation away from it would.
#pragma once

#include <webkit2/webkit2.h>

namespace toolkit::webkit {

// Makes `view` the page asked before the program ends at the main window's close.
void AskPageBeforeQuitting(WebKitWebView* view);

}  // namespace toolkit::webkit
