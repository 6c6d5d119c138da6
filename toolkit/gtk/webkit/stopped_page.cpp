/*
 * Turns the end of a web process into an error page over the view, and keeps the title and address
 * to report until Forget.
 */
#include "toolkit/gtk/webkit/stopped_page.h"

#include "toolkit/gtk/webkit/error_page.h"

namespace toolkit::webkit {

namespace {

ErrorPage StoppedPageNotice(const String& uri, WebKitWebProcessTerminationReason reason) {
  // Only the memory limit has wording of its own; a crash and the other reasons share the second
  // text.
  const char* why = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                        ? "It used more memory than the system allows."
                        : "The process showing it ended unexpectedly.";
  return {"This page stopped working", String(why) + " Try Again loads it in a new one.", uri};
}

}  // namespace

void StoppedPage::Show(const PageFrame& frame, const String& title, const String& uri,
                       WebKitWebProcessTerminationReason reason) {
  page_ = Page{title, uri};
  ShowErrorPage(frame, StoppedPageNotice(uri, reason));
}

}  // namespace toolkit::webkit
