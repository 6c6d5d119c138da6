// Downloads: what a page cannot show (an attachment, a type the view does not display) and
// what the user asks to download is saved in the download folder under its suggested name
// made safe, never over a file already there, written to a partial file that gets the name
// only when complete, and listed in the downloads window. A download that no user gesture
// started asks first, and a page has at most one such question open.
#pragma once

#include <webkit2/webkit2.h>

namespace toolkit::webkit {

// Takes over every download of the context (its "download-started"), and has the main
// window's closing ask first while downloads run ("Quit and cancel 1 download?").
void AttachDownloads(WebKitWebContext* context);

// Makes what the view cannot show a download, and has a download that no user gesture
// started (AttachUserNavigation follows them) asked about, one question at a time.
void AttachPageDownloads(WebKitWebView* view);

// Starts downloading `uri` for the user, who is first asked where to save it (a file
// chooser titled `title`, in the download folder, with the suggested name filled in).
void DownloadAskingWhere(WebKitWebView* view, const char* uri, const char* title);

}  // namespace toolkit::webkit
