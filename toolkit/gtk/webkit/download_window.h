// The downloads window: a window of its own (not part of any browser window) listing this
// session's downloads, newest last, each with its name, a progress bar, bytes and rate, and
// the buttons that fit its state: Cancel while it runs; Open and Show in Folder when done.
// Closing the window hides it; it comes back when the next download starts, with Ctrl+Shift+Y
// and from the page's context menu. Shown from hidden, it stands beside the browser window
// it was shown for, or centred on it below the page's top, never over its toolbar.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>

#include "toolkit/object.h"

namespace toolkit::webkit {

// One download's row. Rows live as long as the program.
class DownloadRow {
 public:
  // Adds a row for `name` and shows the window near `view` (may be null); Cancel calls
  // `cancel`.
  static DownloadRow* Add(const String& name, std::function<void()> cancel, GtkWidget* view);

  void ShowProgress(std::uint64_t received, std::uint64_t total, double bytesPerSecond);
  void ShowDone(const String& path, std::uint64_t size);
  void ShowFailed(const String& reason);
  void ShowCancelled();

 private:
  DownloadRow() = default;
  static void OnCancel(GtkButton*, gpointer self);
  static void OnOpen(GtkButton*, gpointer self);
  static void OnShowInFolder(GtkButton*, gpointer self);
  void Finish(const String& status);
  void ShowName(const String& name);

  std::function<void()> cancel_;
  String path_;
  GtkWidget* row_ = nullptr;
  GtkLabel* name_ = nullptr;
  GtkProgressBar* bar_ = nullptr;
  GtkLabel* status_ = nullptr;
  GtkWidget* cancelButton_ = nullptr;
  GtkWidget* openButton_ = nullptr;
  GtkWidget* folderButton_ = nullptr;
};

// Shows the downloads window (empty when nothing was downloaded yet) near `view`'s window.
void ShowDownloadsWindow(GtkWidget* view);

// Adds "Show Downloads" to a page's context menu once the session has downloads.
void AddDownloadsEntry(WebKitWebView* view, WebKitContextMenu* menu);

}  // namespace toolkit::webkit
