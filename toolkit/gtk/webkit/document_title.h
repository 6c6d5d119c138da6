// Word from inside the page of when the shown document's own title is known: once the
// document has been read to its end, and again whenever it is shown from the page cache.
// The view's own title property cannot tell: it is empty while a new document starts and
// stays so on a page without a title, and on a fast page it arrives only after loading ends.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace toolkit::webkit {

// Called with the document's title at that moment, empty when it has none.
using DocumentTitleKnown = void (*)(const std::string& title, gpointer data);

// Puts the watch into every document `view` shows from now on; `known` is called on the UI
// thread until the returned handler is disconnected from the view's user content manager.
gulong WatchDocumentTitles(WebKitWebView* view, DocumentTitleKnown known, gpointer data);

}  // namespace toolkit::webkit
