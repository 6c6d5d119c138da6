// "Save Image As" and "Save Link As" in a page's context menu ask where to save (a file
// chooser in the download folder, the suggested name filled in); "Download Linked File"
// still saves straight into the download folder.
#pragma once

#include <webkit2/webkit2.h>

namespace toolkit::webkit {

// Puts the entries into `menu`, built for what `hit` is: the engine's own Save Image As
// (which saves without asking) gives way to ours.
void AddSaveAsEntries(WebKitWebView* view, WebKitContextMenu* menu, WebKitHitTestResult* hit);

}  // namespace toolkit::webkit
