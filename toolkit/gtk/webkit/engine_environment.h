// What the machine offers the engine, and the engine's switches that count for the whole
// process. The switches live in the environment, so they are set first thing, while the
// program has no other thread that could read the environment as it changes, and before
// WebKit starts. Programs the browser opens for the user do not inherit them. No WebKit here:
// the application object calls it, and it is tested on its own.
#pragma once

#include <gio/gio.h>

namespace toolkit::webkit {

// Whether the machine has a GPU for WebKit's compositing (render_nodes.h): under 2 ms, found
// once.
bool MachineHasGpu();

// Without a GPU, WebKit's accelerated compositing is off for the whole process
// (WEBKIT_DISABLE_COMPOSITING_MODE), the choice each view makes anyway (compositing.h). Made
// per view only, it left WebKit probing GL when its context is created: Mesa's software
// driver loaded, an EGL display and a GLX context made, some 140 ms on the way to the first
// page here. With it goes the DMA-BUF renderer (WEBKIT_DISABLE_DMABUF_RENDERER), which only
// composited pages use: probed at the first load, it cost the UI process some 4 MiB. A value
// the user set is kept. A note beside the switches names those that are the program's own,
// so a copy of the program started from this one (which inherits them) does not take them
// for the user's and makes its own choice.
void PrepareEngineEnvironment(bool machineHasGpu);

// Leaves the switches this process set, and the note naming them, out of the environment of a
// program started through `context`.
void LeaveOutEngineEnvironment(GAppLaunchContext* context);

}  // namespace toolkit::webkit
