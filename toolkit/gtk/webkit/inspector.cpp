#include "toolkit/gtk/webkit/inspector.h"

namespace toolkit::webkit {

// The inspector and the context menu's "Inspect Element" exist only with developer extras.
void AttachInspector(PageFrame& frame) {
  webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(frame.view), TRUE);
}

void ShowInspector(WebKitWebView* view) {
  webkit_web_inspector_show(webkit_web_view_get_inspector(view));
}

}  // namespace toolkit::webkit
