// A reload or a move in the history that would send a form's data again asks first, naming
// the site ("Send the form to 127.0.0.1 again?", Send / Cancel); Cancel, or closing the
// question, sends nothing and leaves the page as it was.
#pragma once

#include <webkit2/webkit2.h>

namespace toolkit::webkit {

void AttachFormResubmission(WebKitWebView* view);

}  // namespace toolkit::webkit
