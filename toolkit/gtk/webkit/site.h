// How the dialogs of the engine's features name a site: scheme, host and port, such as
// "http://127.0.0.1:8080" (the port always shown, the scheme's own when the address has none).
#pragma once

#include <webkit2/webkit2.h>

#include "toolkit/object.h"

namespace toolkit::webkit {

String SiteOfOrigin(WebKitSecurityOrigin* origin);
String SiteOfUri(const char* uri);
// The site of the page `view` shows.
String SiteOfView(WebKitWebView* view);

}  // namespace toolkit::webkit
