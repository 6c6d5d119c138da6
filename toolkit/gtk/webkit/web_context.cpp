#include "toolkit/gtk/webkit/web_context.h"

#include "toolkit/gtk/webkit/downloads.h"

namespace toolkit::webkit {

namespace {

// The web process runs in a sandbox; this API leaves it off unless asked, and the request
// counts only before the first web process starts.
void EnableSandbox(WebKitWebContext* context) {
  if (!webkit_web_context_get_sandbox_enabled(context))
    webkit_web_context_set_sandbox_enabled(context, TRUE);
}

WebKitWebContext* MakeContext() {
  WebKitWebContext* context = webkit_web_context_get_default();
  EnableSandbox(context);
  AttachDownloads(context);
  return context;
}

}  // namespace

WebKitWebContext* SharedWebContext() {
  static WebKitWebContext* context = MakeContext();
  return context;
}

}  // namespace toolkit::webkit
