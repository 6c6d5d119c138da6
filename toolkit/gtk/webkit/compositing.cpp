#include "toolkit/gtk/webkit/compositing.h"

#include <cstdlib>

#include "toolkit/gtk/webkit/render_nodes.h"

namespace toolkit::webkit {

bool MachineHasGpu() {
  static const bool hasGpu = HasHardwareGpu(FindRenderNodes("/dev/dri", "/sys/class/drm"),
                                            std::getenv("LIBGL_ALWAYS_SOFTWARE"));
  return hasGpu;
}

void AttachCompositing(PageFrame& frame) {
  if (MachineHasGpu()) return;
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(frame.view),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace toolkit::webkit
