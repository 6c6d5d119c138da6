#include "toolkit/gtk/webkit/document_title.h"

namespace toolkit::webkit {

namespace {

// The script runs in a world of its own, so the page's scripts can neither see nor imitate
// it; only in the top frame, whose title is the page's.
constexpr char kWorld[] = "tamlo-document-title";
constexpr char kHandler[] = "tamloDocumentTitle";
constexpr char kSignal[] = "script-message-received::tamloDocumentTitle";
// At the document's end, and on every later showing from the page cache (a page shown again
// is not read again).
constexpr char kScript[] = R"js(
(() => {
  const tell = () => window.webkit.messageHandlers.tamloDocumentTitle.postMessage(
      {title: document.title, address: location.href});
  tell();
  addEventListener("pageshow", event => { if (event.persisted) tell(); });
})();
)js";

struct Watch {
  WebKitWebView* view;
  DocumentTitleKnown known;
  gpointer data;
};

std::string StringProperty(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  char* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
  std::string result = text ? text : "";
  g_free(text);
  g_object_unref(value);
  return result;
}

// Views opened by this one's pages (new windows) share its scripts and so its messages: only
// those of the document this view shows are its own.
bool IsFromViewsDocument(WebKitWebView* view, const std::string& address) {
  const char* shown = webkit_web_view_get_uri(view);
  return shown && address == shown;
}

void OnMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer watchData) {
  auto* watch = static_cast<Watch*>(watchData);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_object(value)) return;
  if (!IsFromViewsDocument(watch->view, StringProperty(value, "address"))) return;
  watch->known(StringProperty(value, "title"), watch->data);
}

void FreeWatch(gpointer watch, GClosure*) {
  delete static_cast<Watch*>(watch);
}

}  // namespace

gulong WatchDocumentTitles(WebKitWebView* view, DocumentTitleKnown known, gpointer data) {
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  WebKitUserScript* script = webkit_user_script_new_for_world(
      kScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END,
      kWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler_in_world(content, kHandler, kWorld);
  return g_signal_connect_data(content, kSignal, G_CALLBACK(OnMessage),
                               new Watch{view, known, data}, FreeWatch, GConnectFlags(0));
}

}  // namespace toolkit::webkit
