// The loading line: a thin bar along the top edge of the page that follows the engine's
// estimated progress while a page loads, and is gone when the load ends.
#pragma once

#include "toolkit/gtk/webkit/page_frame.h"

namespace toolkit::webkit {

void AttachProgressLine(PageFrame& frame);

}  // namespace toolkit::webkit
