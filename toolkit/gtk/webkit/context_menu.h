// The page's context menu, as WebKit builds it, minus every entry that would do nothing
// here; its history entries go the view's way (view_commands.h) like the keys.
#pragma once

#include "toolkit/gtk/webkit/page_frame.h"

namespace toolkit::webkit {

void AttachContextMenu(PageFrame& frame);

}  // namespace toolkit::webkit
