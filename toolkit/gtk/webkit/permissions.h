// Permission requests of pages (location, notifications, camera and microphone, clipboard,
// and every other kind the engine raises) ask the user in a dialog that names the site and
// what it wants, Allow or Deny; closing the dialog denies. The answer holds for that site and
// that kind of request until the program ends.
#pragma once

#include <webkit2/webkit2.h>

namespace toolkit::webkit {

void AttachPermissions(WebKitWebView* view);

}  // namespace toolkit::webkit
