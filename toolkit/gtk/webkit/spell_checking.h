// Spelling in pages: WebKit's checking, on for every view (they share one context), in the
// language the favourites list uses. It is turned on at the first key typed into a page:
// WebKit loads its dictionary on the UI thread (tens of milliseconds, some 16 MiB), which
// neither the first page nor a session that never types into one should pay for.
#pragma once

namespace toolkit::webkit {

struct PageFrame;

void AttachSpellChecking(PageFrame& frame);

}  // namespace toolkit::webkit
