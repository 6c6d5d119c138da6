// Pages that ask for a new window (a link's target, window.open from a click, the context
// menu's "Open Link in New Window") get one: a top-level window with a read-only address line
// above the page, related to the opener's view (same session, window.opener, window.close()).
// One user gesture opens at most one window and a page at most twenty; the others are refused
// and shown in the blocked-window bar. A middle click, Ctrl+click or Shift+click on a link
// opens it in a new window too, and the page clicked from stays.
#pragma once

#include <webkit2/webkit2.h>

namespace toolkit::webkit {

struct PageFrame;

void AttachNewWindows(PageFrame& frame);

// Opens `uri` in a new window, as the user asked from `from` (no opener for the page).
void OpenInNewWindow(WebKitWebView* from, const char* uri);

}  // namespace toolkit::webkit
