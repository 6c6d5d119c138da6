// HTTP authentication (basic and digest, a proxy's too) asks for a user name and password in
// a dialog naming the site and its realm; Cancel lets the page show the server's answer.
#pragma once

#include <webkit2/webkit2.h>

namespace toolkit::webkit {

void AttachAuthentication(WebKitWebView* view);

}  // namespace toolkit::webkit
