// Spelling in pages: WebKit's checking, on for every view (they share one context), in the
// language the favourites list uses. It is turned on once the first page has loaded: WebKit
// loads its dictionary on the UI thread (tens of milliseconds), which the first page must
// not wait for.
#pragma once

namespace toolkit::webkit {

struct PageFrame;

void AttachSpellChecking(PageFrame& frame);

}  // namespace toolkit::webkit
