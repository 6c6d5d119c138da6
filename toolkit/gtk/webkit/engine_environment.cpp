#include "toolkit/gtk/webkit/engine_environment.h"

#include <cstdlib>
#include <cstring>

#include "toolkit/gtk/webkit/render_nodes.h"

namespace toolkit::webkit {

namespace {

constexpr char kNoCompositing[] = "WEBKIT_DISABLE_COMPOSITING_MODE";
// Names the switch this program set itself, so that a copy of the program it starts (which
// inherits both) knows the switch is not the user's.
constexpr char kOwnSwitch[] = "TAMLO_OWN_ENGINE_SWITCH";

// Whether the switch is this process's own: a value the user gave is theirs to pass on.
bool& SetHere() {
  static bool set = false;
  return set;
}

bool Equals(const char* value, const char* expected) {
  return value && std::strcmp(value, expected) == 0;
}

// The switch as a copy of this program inherited it from the copy that set it, left out, and
// the note with it: this process decides for itself. A value changed since is the user's.
void ForgetInheritedSwitch() {
  if (Equals(std::getenv(kOwnSwitch), kNoCompositing) && Equals(std::getenv(kNoCompositing), "1"))
    unsetenv(kNoCompositing);
  unsetenv(kOwnSwitch);
}

}  // namespace

bool MachineHasGpu() {
  static const bool hasGpu = HasHardwareGpu(FindRenderNodes("/dev/dri", "/sys/class/drm"),
                                            std::getenv("LIBGL_ALWAYS_SOFTWARE"));
  return hasGpu;
}

void PrepareEngineEnvironment(bool machineHasGpu) {
  ForgetInheritedSwitch();
  SetHere() = !machineHasGpu && !std::getenv(kNoCompositing) && setenv(kNoCompositing, "1", 0) == 0;
  if (SetHere()) setenv(kOwnSwitch, kNoCompositing, 1);
}

void LeaveOutEngineEnvironment(GAppLaunchContext* context) {
  g_app_launch_context_unsetenv(context, kOwnSwitch);
  if (SetHere()) g_app_launch_context_unsetenv(context, kNoCompositing);
}

}  // namespace toolkit::webkit
