// The view's compositing mode, chosen from what the machine has. Without a GPU, WebKit's
// accelerated compositing runs on software GL (llvmpipe): here that made the process tree
// some 80 MiB bigger at start-up and did not reach the first page sooner. With a GPU,
// WebKit chooses. A wrong guess costs speed only: pages draw either way. The same choice is
// made for the whole process before WebKit starts (engine_environment.h); each view still
// makes it, also when the user's environment asks WebKit for compositing.
#pragma once

#include "toolkit/gtk/webkit/engine_environment.h"
#include "toolkit/gtk/webkit/page_frame.h"

namespace toolkit::webkit {

// Before the view's first load. WebGL and 3D transforms still render without compositing.
void AttachCompositing(PageFrame& frame);

}  // namespace toolkit::webkit
