/*
 * Turns hardware acceleration off in a view's own settings when the machine has no GPU, and
 * otherwise changes nothing.
 */
#include "toolkit/gtk/webkit/compositing.h"

#include "toolkit/gtk/webkit/engine_environment.h"

namespace toolkit::webkit {

void AttachCompositing(PageFrame& frame) {
  if (MachineHasGpu()) return;
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(frame.view),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace toolkit::webkit
