// Pages that ask for a new window (a link's target, window.open from a click, the context
// menu's "Open Link in New Window") get one: a plain top-level window holding only a web
// view, related to the opener's (same session, window.opener, window.close()). Requests
// without a user gesture stay refused by WebKit's own setting.
#pragma once

namespace toolkit::webkit {

struct PageFrame;

void AttachNewWindows(PageFrame& frame);

}  // namespace toolkit::webkit
