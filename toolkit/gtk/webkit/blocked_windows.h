// Window requests that were refused (no user gesture, a second window from one gesture, a
// page past its number of windows) are shown once per page in a bar below it, which opens
// that request ("Open It") or lets the site open windows until the program ends ("Allow for
// This Site").
#pragma once

#include <webkit2/webkit2.h>

namespace toolkit::webkit {

struct PageFrame;

void AttachBlockedWindows(PageFrame& frame);

// `view`'s page asked for a window at `uri` and was refused.
void NoteBlockedWindow(WebKitWebView* view, const char* uri);

// The user let the site of `view`'s page open windows.
bool SiteAllowsWindows(WebKitWebView* view);

}  // namespace toolkit::webkit
