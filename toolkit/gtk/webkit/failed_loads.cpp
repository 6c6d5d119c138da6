#include "toolkit/gtk/webkit/failed_loads.h"

#include <memory>

#include "toolkit/gtk/webkit/page_frame.h"
#include "toolkit/gtk/webkit/user_navigation.h"

namespace toolkit::webkit {

namespace {

constexpr char kStartedUri[] = "tamlo-started-uri";
constexpr char kErrorPageFor[] = "tamlo-error-page-for";

std::string DataText(GObject* object, const char* key) {
  auto* text = static_cast<const char*>(g_object_get_data(object, key));
  return text ? text : "";
}

std::string Escaped(const std::string& text) {
  gchar* escaped = g_markup_escape_text(text.c_str(), -1);
  std::string result(escaped);
  g_free(escaped);
  return result;
}

// The host names the page the user meant; an address without one (a file) names itself.
std::string HostOf(const std::string& uri) {
  GUri* parsed = g_uri_parse(uri.c_str(), G_URI_FLAGS_NONE, nullptr);
  std::string host = parsed && g_uri_get_host(parsed) ? g_uri_get_host(parsed) : "";
  if (parsed) g_uri_unref(parsed);
  return host.empty() ? uri : host;
}

std::string UriOfView(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri ? uri : "";
}

struct Failure {
  GQuark domain;
  int code;
  const char* reason;  // %s is the host
};

std::string FailureReason(const GError* error, const std::string& host) {
  const Failure failures[] = {
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED,
       "The server at %s refused the connection: nothing is answering at that address."},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND,
       "No computer called %s could be found. Check the address for typing errors."},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_TEMPORARY_FAILURE,
       "The name %s could not be looked up just now. Check the network connection."},
      {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, "The server at %s took too long to answer."},
      {G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE, "The network has no way to reach %s."},
      {G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, "The network cannot be reached."},
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED,
       "The server at %s closed the connection before sending the page."},
      {G_IO_ERROR, G_IO_ERROR_CANCELLED, "Loading the page from %s was cancelled."},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST, "There is no such file."},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL,
       "The browser cannot open addresses of this kind."},
      {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI,
       "The browser cannot open addresses of this kind."},
      {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT,
       "The address uses a port that web pages may not use, so the browser does not load it."},
  };
  for (const Failure& failure : failures) {
    if (g_error_matches(error, failure.domain, failure.code)) {
      gchar* text = g_strdup_printf(failure.reason, host.c_str());
      std::string reason(text);
      g_free(text);
      return reason;
    }
  }
  return std::string("The page could not be loaded: ") + error->message;
}

// Loads the user did not ask to see fail too: one turned into a download, one a handler
// chose to ignore. Cancelled loads are judged apart (IsCancelled).
bool IsFailureToShow(const GError* error) {
  if (error->domain == WEBKIT_POLICY_ERROR)
    return error->code == WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI ||
           error->code == WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT;
  return error->domain != WEBKIT_PLUGIN_ERROR && error->domain != WEBKIT_DOWNLOAD_ERROR;
}

// The engine's own cancel: Stop, another navigation, the page's window.stop(), a decision
// that ignored the navigation. Each is somebody's wish, and shows nothing.
bool IsCancelledByEngine(const GError* error) {
  return g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED);
}

// A cancel from the network layer that nobody asked for: under load, a certificate the
// network process refused sometimes ends its load so, instead of as the refusal.
bool IsCancelledInNetwork(const GError* error) {
  return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

constexpr char kErrorPageStyle[] =
    "body{font-family:sans-serif;margin:3em auto;max-width:40em;color:#222}"
    "h1{font-size:1.4em}p.address{word-break:break-all;color:#555}"
    "details{margin:1em 0}table{border-collapse:collapse}"
    "th{text-align:left;padding:0.2em 1em 0.2em 0;vertical-align:top;font-weight:normal;color:#555}"
    "td{word-break:break-all;font-family:monospace}a.risk{margin-left:2em;color:#a00}";

// The certificate's particulars, folded under "Details" until asked for.
std::string FactsHtml(const std::vector<std::pair<std::string, std::string>>& facts) {
  if (facts.empty()) return "";
  std::string html = "<details><summary>Details</summary><table>";
  for (const auto& [label, value] : facts)
    html += "<tr><th>" + Escaped(label) + "</th><td>" + Escaped(value) + "</td></tr>";
  return html + "</table></details>";
}

constexpr char kLoadFailedHeading[] = "This page could not be loaded";
constexpr char kLoadEvents[] = "tamlo-load-events";
constexpr char kCancelledKey[] = "tamlo-cancelled-load";
constexpr char kRepeatedKey[] = "tamlo-repeated-load";
// How long a cancelled load waits for the navigation that replaced it to show itself.
constexpr guint kReplacedLoadMs = 250;
// How often a load cancelled in the network layer is made again before its page shows.
constexpr int kCancelledLoadRepeats = 3;

guint LoadEventsOf(WebKitWebView* view) {
  return GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(view), kLoadEvents));
}

struct CancelledLoad {
  WebKitWebView* view;
  std::string uri;
  std::string reason;
  guint loadEvents = 0;
};

// The address made again after its load was cancelled, and how often, until a page commits.
struct RepeatedLoad {
  std::string uri;
  int times = 0;
};

// Makes the load again unless it was made again often enough, or cannot be (a form's).
bool Repeated(WebKitWebView* view, const std::string& uri) {
  auto* repeated = static_cast<RepeatedLoad*>(g_object_get_data(G_OBJECT(view), kRepeatedKey));
  if (!repeated || repeated->uri != uri) {
    repeated = new RepeatedLoad{uri};
    g_object_set_data_full(G_OBJECT(view), kRepeatedKey, repeated,
                           [](gpointer p) { delete static_cast<RepeatedLoad*>(p); });
  }
  if (repeated->times >= kCancelledLoadRepeats || !RepeatNavigation(view, uri)) return false;
  ++repeated->times;
  return true;
}

// A load is cancelled also when another navigation replaces it (a second click, a move in
// the history), and that one may start or finish only a moment later: the load is made
// again, or its page shown, only when nothing replaced it.
gboolean ShowIfNotReplaced(gpointer data) {
  std::unique_ptr<CancelledLoad> cancelled(static_cast<CancelledLoad*>(data));
  WebKitWebView* view = cancelled->view;
  bool replaced = LoadEventsOf(view) != cancelled->loadEvents || webkit_web_view_is_loading(view) ||
                  UriOfView(view) == cancelled->uri;
  if (!replaced && !StopRequested(view) && !Repeated(view, cancelled->uri))
    LoadErrorPage(view, {kLoadFailedHeading, cancelled->reason, cancelled->uri});
  g_object_unref(view);
  return G_SOURCE_REMOVE;
}

// Judged from the FINISHED that WebKit reports right after every failure: the load events
// counted from there on are another navigation's.
void ShowUnlessReplaced(WebKitWebView* view) {
  auto* cancelled = static_cast<CancelledLoad*>(g_object_steal_data(G_OBJECT(view), kCancelledKey));
  if (!cancelled) return;
  cancelled->view = WEBKIT_WEB_VIEW(g_object_ref(view));
  cancelled->loadEvents = LoadEventsOf(view);
  g_timeout_add(kReplacedLoadMs, ShowIfNotReplaced, cancelled);
}

void NoteCancelled(WebKitWebView* view, const char* uri, const GError* error) {
  g_object_set_data_full(G_OBJECT(view), kCancelledKey,
                         new CancelledLoad{nullptr, uri, FailureReason(error, HostOf(uri))},
                         [](gpointer p) { delete static_cast<CancelledLoad*>(p); });
}

bool IsAboutAddress(const char* uri) {
  return g_ascii_strncasecmp(uri, "about:", 6) == 0;
}

// WebKit shows a blank page for an about: address it does not know ("About:Blank" too),
// as it should.
gboolean OnLoadFailed(WebKitWebView* view, WebKitLoadEvent, char* uri, GError* error, gpointer) {
  if (IsAboutAddress(uri) || !IsFailureToShow(error)) return FALSE;
  if (IsCancelledByEngine(error)) return TRUE;
  if (IsCancelledInNetwork(error)) {
    NoteCancelled(view, uri, error);
    return TRUE;
  }
  LoadErrorPage(view, {kLoadFailedHeading, FailureReason(error, HostOf(uri)), uri});
  return TRUE;
}

bool IsWebAddress(const std::string& uri) {
  gchar* scheme = g_uri_parse_scheme(uri.c_str());
  bool web = scheme &&
             (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0);
  g_free(scheme);
  return web;
}

// WebKit refuses some addresses (ports such as 1) without reporting a failure: it starts the
// load, then commits about:blank in its place.
void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  GObject* object = G_OBJECT(view);
  g_object_set_data(object, kLoadEvents, GUINT_TO_POINTER(LoadEventsOf(view) + 1));
  if (event == WEBKIT_LOAD_FINISHED) return ShowUnlessReplaced(view);
  if (event == WEBKIT_LOAD_STARTED) {
    g_object_set_data_full(object, kStartedUri, g_strdup(UriOfView(view).c_str()), g_free);
    return;
  }
  if (event != WEBKIT_LOAD_COMMITTED) return;
  std::string started = DataText(object, kStartedUri);
  bool ownPage = started == DataText(object, kErrorPageFor);
  g_object_set_data(object, kStartedUri, nullptr);
  g_object_set_data(object, kErrorPageFor, nullptr);
  g_object_set_data(object, kRepeatedKey, nullptr);
  // The error page of a refused address may itself be refused: then about:blank stays.
  bool refused = UriOfView(view) == "about:blank" && IsWebAddress(started);
  if (!refused || ownPage) return;
  GError* error =
      g_error_new_literal(WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT, "");
  LoadErrorPage(view, {kLoadFailedHeading, FailureReason(error, HostOf(started)), started});
  g_error_free(error);
}

}  // namespace

std::string ErrorPageHtml(const ErrorPage& page) {
  std::string address = Escaped(page.address);
  std::string html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" +
                     Escaped(HostOf(page.address)) + "</title><style>" + kErrorPageStyle +
                     "</style></head><body><h1>" + Escaped(page.heading) + "</h1><p>" +
                     Escaped(page.detail) + "</p>";
  for (const std::string& reason : page.reasons) html += "<p>" + Escaped(reason) + "</p>";
  html += "<p class=\"address\">" + address + "</p>";
  html += FactsHtml(page.facts);
  if (!page.note.empty()) html += "<p>" + Escaped(page.note) + "</p>";
  html += "<p><a id=\"try-again\" href=\"" + address + "\">Try Again</a>";
  if (!page.proceedLink.empty())
    html += "<a id=\"proceed\" class=\"risk\" href=\"" + Escaped(page.proceedLink) +
            "\">Accept the risk and continue</a>";
  return html + "</p></body></html>";
}

void LoadErrorPage(WebKitWebView* view, const ErrorPage& page) {
  std::string html = ErrorPageHtml(page);
  g_object_set_data_full(G_OBJECT(view), kErrorPageFor, g_strdup(page.address.c_str()), g_free);
  webkit_web_view_load_alternate_html(view, html.c_str(), page.address.c_str(), nullptr);
}

void AttachFailedLoads(PageFrame& frame) {
  g_signal_connect(frame.view, "load-failed", G_CALLBACK(OnLoadFailed), nullptr);
  g_signal_connect(frame.view, "load-changed", G_CALLBACK(OnLoadChanged), nullptr);
}

}  // namespace toolkit::webkit
