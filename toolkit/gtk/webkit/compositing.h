// The view's compositing mode, chosen from what the machine has. Without a GPU, WebKit's
// accelerated compositing runs on software GL (llvmpipe): here that made the process tree
// some 80 MiB bigger at start-up and did not reach the first page sooner. With a GPU,
// WebKit chooses. A wrong guess costs speed only: pages draw either way.
#pragma once

#include "toolkit/gtk/webkit/page_frame.h"

namespace toolkit::webkit {

// Whether the machine has a GPU for WebKit's compositing: under 2 ms, asked by the context's
// set-up so that it is known before the first view exists.
bool MachineHasGpu();

// Before the view's first load. WebGL and 3D transforms still render without compositing.
void AttachCompositing(PageFrame& frame);

}  // namespace toolkit::webkit
