// The web engine's steps that come before GTK starts, reached by the application object
// through this one call, so that the general toolkit knows nothing of the engine's folder.
#pragma once

namespace toolkit::gtk {

// Sets the engine's switches for the whole process (environment variables, read before any
// other thread runs) and starts, in the background, the check of whether its sandbox can
// start here, so that it overlaps with the rest of start-up.
void PrepareWebEngine();

}  // namespace toolkit::gtk
