#include "toolkit/gtk/webkit/inspector.h"

namespace toolkit::webkit {

// The inspector and the context menu's "Inspect Element" exist only with developer extras.
void AttachInspector(PageFrame& frame) {
  webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(frame.view), TRUE);
}

// The inspector has a view of its own only while it is open.
void ToggleInspector(WebKitWebView* view) {
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(view);
  if (webkit_web_inspector_get_web_view(inspector))
    webkit_web_inspector_close(inspector);
  else
    webkit_web_inspector_show(inspector);
}

}  // namespace toolkit::webkit
