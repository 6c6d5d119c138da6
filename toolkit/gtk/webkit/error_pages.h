// Pages of our own shown in place of a page that could not be shown: a short page naming
// the address and what went wrong, in plain words, with a Try Again link. Its title is the
// address's host, and it stands in the history for the address, like any page.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace toolkit::webkit {

struct PageFrame;

// Shows failed loads of every view in the frame as an error page.
void AttachErrorPages(PageFrame& frame);

// Shows an error page for `uri` in `view`: `heading` says what happened, `reason` why, each
// one sentence. Used for failed loads, and by anything else that cannot show a page.
void ShowErrorPage(WebKitWebView* view, const std::string& uri, const std::string& heading,
                   const std::string& reason);

// The HTML of that page, with `uri`, `heading` and `reason` escaped.
std::string ErrorPageHtml(const std::string& uri, const std::string& heading,
                          const std::string& reason);

// The Stop command is about to stop `view`'s load: the cancelled load it causes is not an
// error to show.
void NoteStopRequested(WebKitWebView* view);

}  // namespace toolkit::webkit
