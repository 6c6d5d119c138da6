// Whether a view's web process can start here at all: the sandboxed web process reaches the
// display only through its socket file, and WebKit ends the whole program when that process
// cannot start, so this is decided before any view is made.
#pragma once

namespace toolkit::webkit {

// False when the sandbox is on and the display is one it cannot reach (over TCP, or with its
// socket file gone): the engine then fails instead of making a view.
bool WebProcessCanReachDisplay();

}  // namespace toolkit::webkit
