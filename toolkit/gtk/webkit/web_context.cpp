#include "toolkit/gtk/webkit/web_context.h"

#include <cstdio>

#include "toolkit/gtk/webkit/compositing.h"
#include "toolkit/gtk/webkit/downloads.h"
#include "toolkit/gtk/webkit/profile.h"
#include "toolkit/gtk/webkit/sandbox_check.h"

namespace toolkit::webkit {

namespace {

// The web process runs in a sandbox where it can start; this API leaves it off unless asked,
// and the request counts only before the first web process starts. Where it cannot start,
// WebKit would end the whole program, so pages run without it, as WebKit ran before it had
// one, and the user is told why once.
void EnableSandbox(WebKitWebContext* context) {
  if (std::optional<SandboxProblem> problem = SandboxProblemHere()) {
    std::fprintf(stderr, "TamloWebBrowser: web pages run without the engine's sandbox: %s; %s.\n",
                 problem->reason.c_str(), problem->remedy.c_str());
    return;
  }
  if (!webkit_web_context_get_sandbox_enabled(context))
    webkit_web_context_set_sandbox_enabled(context, TRUE);
}

WebKitWebContext* MakeContext() {
  WebKitWebContext* context = NewContextWithProfile();
  EnableSandbox(context);
  MachineHasGpu();  // each view's compositing follows it
  AttachDownloads(context);
  return context;
}

}  // namespace

WebKitWebContext* SharedWebContext() {
  static WebKitWebContext* context = MakeContext();
  return context;
}

bool SandboxEnabled() {
  return webkit_web_context_get_sandbox_enabled(SharedWebContext());
}

}  // namespace toolkit::webkit
