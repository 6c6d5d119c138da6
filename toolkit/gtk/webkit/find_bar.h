// Find in page: a bar below the page with a search entry, the number of matches ("3 of 12",
// "No matches"), Previous, Next and Close. Case-insensitive; every match highlighted; the
// search follows the typing; Escape or Close hides the bar and gives the page the focus.
#pragma once

#include "toolkit/gtk/webkit/page_frame.h"

namespace toolkit::webkit {

enum class FindDirection { Forward, Backward };

// Builds the frame's bar, hidden until asked for.
void AttachFindBar(PageFrame& frame);

// Shows the bar with the focus in its entry and the entry's text selected.
void ShowFindBar(WebKitWebView* view);

// Moves to the next or previous match of the bar's text; with the bar hidden, shows it and
// searches its text again from the top.
void FindAgain(WebKitWebView* view, FindDirection direction);

}  // namespace toolkit::webkit
