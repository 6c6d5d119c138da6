#include "toolkit/gtk/web_engine_start.h"

#include "toolkit/gtk/webkit/engine_environment.h"
#include "toolkit/gtk/webkit/sandbox_check.h"

namespace toolkit::gtk {

void PrepareWebEngine() {
  webkit::PrepareEngineEnvironment(webkit::MachineHasGpu());
  // A short run of bubblewrap (some 35 ms) that goes on while GTK starts and the windows are
  // built; the engine reads the answer before its first view. Started after GTK, it kept
  // the engine waiting some 6 ms.
  webkit::StartSandboxCheck();
}

}  // namespace toolkit::gtk
