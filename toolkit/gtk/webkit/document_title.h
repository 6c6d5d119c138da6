// The shown document's own title, read from inside it once its loading has ended (also for
// a page shown again from the page cache). The view's title property cannot tell when it
// is final: it is empty while a new document starts, stays so on a page without a title,
// and on a fast page arrives only after loading has ended.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

namespace toolkit::webkit {

// Called with the document's title (its first 4096 UTF-16 units, more than is ever shown),
// empty when it has none, or with nothing when the
// document could not be asked (no script runs in it, or its web process ended).
using DocumentTitleRead = void (*)(const std::optional<std::string>& title, gpointer data);

// One read at a time, of one view; the answer to a read that was cancelled or replaced
// never comes, so a read started for one document never answers for the next.
class DocumentTitleReader {
 public:
  DocumentTitleReader(WebKitWebView* view, DocumentTitleRead done, gpointer data)
      : view_(view), done_(done), data_(data) {}
  ~DocumentTitleReader() { Cancel(); }
  DocumentTitleReader(const DocumentTitleReader&) = delete;
  DocumentTitleReader& operator=(const DocumentTitleReader&) = delete;

  void Read();
  void Cancel();
  // A read was started and neither answered nor cancelled.
  bool Reading() const { return pending_ != nullptr; }

 private:
  struct PendingRead;
  static void OnAnswer(GObject* view, GAsyncResult* result, gpointer pendingData);

  WebKitWebView* view_;
  DocumentTitleRead done_;
  gpointer data_;
  GCancellable* pending_ = nullptr;
};

}  // namespace toolkit::webkit
