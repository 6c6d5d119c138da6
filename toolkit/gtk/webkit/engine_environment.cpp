#include "toolkit/gtk/webkit/engine_environment.h"

#include <cstdlib>

#include "toolkit/gtk/webkit/render_nodes.h"

namespace toolkit::webkit {

namespace {

constexpr char kNoCompositing[] = "WEBKIT_DISABLE_COMPOSITING_MODE";

// Whether the switch is this process's own: a value the user gave is theirs to pass on.
bool& SetHere() {
  static bool set = false;
  return set;
}

}  // namespace

bool MachineHasGpu() {
  static const bool hasGpu = HasHardwareGpu(FindRenderNodes("/dev/dri", "/sys/class/drm"),
                                            std::getenv("LIBGL_ALWAYS_SOFTWARE"));
  return hasGpu;
}

void PrepareEngineEnvironment(bool machineHasGpu) {
  SetHere() = !machineHasGpu && !std::getenv(kNoCompositing) && setenv(kNoCompositing, "1", 0) == 0;
}

void LeaveOutEngineEnvironment(GAppLaunchContext* context) {
  if (SetHere()) g_app_launch_context_unsetenv(context, kNoCompositing);
}

}  // namespace toolkit::webkit
