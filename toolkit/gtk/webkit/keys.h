// The page's keys, the pointer's back and forward buttons and Ctrl+wheel, looked up in the
// key table (toolkit/page_commands.h) and carried out the view's way (view_commands.h).
#pragma once

#include "toolkit/gtk/webkit/page_frame.h"

namespace toolkit::webkit {

void AttachKeys(PageFrame& frame);

}  // namespace toolkit::webkit
