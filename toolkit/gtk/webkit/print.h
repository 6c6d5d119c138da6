// Printing a page through GTK's print dialog (WebKit's print operation), printing to a PDF
// file among the dialog's printers.
#pragma once

#include <webkit2/webkit2.h>

namespace toolkit::webkit {

// Opens the print dialog once the event that asked for it has been handled.
void PrintPage(WebKitWebView* view);

}  // namespace toolkit::webkit
