// The one web context every view of the program shares: its sandbox, profile and the
// handlers that belong to the whole session (downloads). Made on first use, before the first
// web process starts.
#pragma once

#include <webkit2/webkit2.h>

namespace toolkit::webkit {

WebKitWebContext* SharedWebContext();

// Whether the shared context's web processes run in the sandbox (off where it cannot start).
bool SandboxEnabled();

}  // namespace toolkit::webkit
