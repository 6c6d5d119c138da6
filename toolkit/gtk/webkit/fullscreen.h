// The page alone on the screen: a page's fullscreen request (the Fullscreen API) and F11 both
// hide everything of the window around the page's frame (toolbars, boxes, the frame's own
// bars) and make the window fullscreen; Escape or the page's exit, and F11 again, bring it
// back as it was.
#pragma once

#include <webkit2/webkit2.h>

namespace toolkit::webkit {

struct PageFrame;

void AttachFullscreen(PageFrame& frame);

// F11: the page of `view`'s window fills the screen, or the window comes back.
void ToggleFullscreen(WebKitWebView* view);

}  // namespace toolkit::webkit
