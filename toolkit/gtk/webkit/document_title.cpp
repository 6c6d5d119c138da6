#include "toolkit/gtk/webkit/document_title.h"

namespace toolkit::webkit {

namespace {

// A script world of its own: the page's scripts can neither see the question nor change
// what document.title answers in it.
constexpr char kWorld[] = "tamlo-document-title";
// The start of a title of any length (a page may set megabytes): 4096 UTF-16 units are more
// characters than the program ever shows, and no more than that crosses to this process.
constexpr char kReadTitle[] = "document.title.slice(0, 4096)";

}  // namespace

struct DocumentTitleReader::PendingRead {
  GCancellable* cancellable;
  DocumentTitleReader* reader;  // alive while the read is not cancelled
};

void DocumentTitleReader::OnAnswer(GObject* view, GAsyncResult* result, gpointer pendingData) {
  auto* pending = static_cast<PendingRead*>(pendingData);
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (!g_cancellable_is_cancelled(pending->cancellable)) {
    DocumentTitleReader* reader = pending->reader;
    g_clear_object(&reader->pending_);
    std::optional<std::string> title;
    if (value && jsc_value_is_string(value)) {
      char* text = jsc_value_to_string(value);
      title = text;
      g_free(text);
    }
    reader->done_(title, reader->data_);
  }
  if (value) g_object_unref(value);
  g_clear_error(&error);
  g_object_unref(pending->cancellable);
  delete pending;
}

void DocumentTitleReader::Read() {
  Cancel();
  pending_ = g_cancellable_new();
  auto* pending = new PendingRead{static_cast<GCancellable*>(g_object_ref(pending_)), this};
  webkit_web_view_evaluate_javascript(view_, kReadTitle, -1, kWorld, nullptr, pending_, OnAnswer,
                                      pending);
}

void DocumentTitleReader::Cancel() {
  if (!pending_) return;
  g_cancellable_cancel(pending_);
  g_clear_object(&pending_);
}

}  // namespace toolkit::webkit
