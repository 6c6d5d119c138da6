// The WebKitGTK 4.1 engine: a WebKitWebView, in its page frame, inside the pane's box. Only
// this folder includes WebKit. The engine carries out primitives and reports the view's
// changes; every decision about them is the pane's.
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <functional>
#include <optional>

#include "toolkit/gtk/webkit/document_title.h"
#include "toolkit/gtk/webkit/downloads.h"
#include "toolkit/gtk/webkit/error_page.h"
#include "toolkit/gtk/webkit/failed_loads.h"
#include "toolkit/gtk/webkit/page_frame.h"
#include "toolkit/gtk/webkit/script_dialogs.h"
#include "toolkit/gtk/webkit/view_commands.h"
#include "toolkit/gtk/webkit/web_context.h"
#include "toolkit/web_engine.h"

namespace toolkit {

namespace {

String OrEmpty(const char* text) {
  return text ? String(text) : String();
}

bool IsSocket(const String& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

// The sandboxed web process reaches the display only through its socket file: an X display
// on the local machine (":0", "unix:0.0") through /tmp/.X11-unix, a Wayland display through
// its socket in XDG_RUNTIME_DIR. Over TCP, or with the socket file gone, the web process
// cannot start, and WebKit ends the whole program when that happens; so it must be known
// before the view is made.
bool SandboxCanReachDisplay() {
  GdkDisplay* display = gdk_display_get_default();
  String name = display ? OrEmpty(gdk_display_get_name(display)) : String();
  if (name.empty()) return false;
  std::size_t colon = name.rfind(':');
  if (colon == String::npos) {  // a Wayland socket name
    if (name.front() == '/') return IsSocket(name);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && IsSocket(String(runtime) + "/" + name);
  }
  String host = name.substr(0, colon);
  if (!host.empty() && host != "unix") return false;
  String number = name.substr(colon + 1, name.find('.', colon) - colon - 1);
  return !number.empty() && IsSocket("/tmp/.X11-unix/X" + number);
}

webkit::ErrorPage StoppedPageNotice(const String& uri, WebKitWebProcessTerminationReason reason) {
  const char* why = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                        ? "It used more memory than the system allows."
                        : "The process showing it ended unexpectedly.";
  return {"This page stopped working", String(why) + " Try Again loads it in a new one.", uri};
}

class WebKitEngine final : public WebEngine {
 public:
  explicit WebKitEngine(GtkWidget* container) : container_(container) {}
  ~WebKitEngine() override;

  void Create(WebEngineListener& listener) override;
  void Load(const String& url) override {
    Navigate([view = view_, url] { webkit::LoadForUser(view, url.c_str()); });
  }
  void GoBack() override {
    Navigate([view = view_] { webkit_web_view_go_back(view); });
  }
  void GoForward() override {
    Navigate([view = view_] { webkit_web_view_go_forward(view); });
  }
  void Reload() override {
    Navigate([view = view_] { webkit_web_view_reload(view); });
  }
  void ReloadBypassingCache() override {
    Navigate([view = view_] { webkit_web_view_reload_bypass_cache(view); });
  }
  void StopLoading() override {
    webkit::NoteStopRequested(view_);
    webkit_web_view_stop_loading(view_);
  }
  void RunViewCommand(PageCommand command) override { webkit::RunOnView(view_, command); }
  bool CanGoBack() const override { return webkit_web_view_can_go_back(view_); }
  bool CanGoForward() const override { return webkit_web_view_can_go_forward(view_); }
  bool IsLoading() const override { return webkit_web_view_is_loading(view_); }
  String Title() const override;
  String Uri() const override {
    return stopped_ ? stopped_->uri : OrEmpty(webkit_web_view_get_uri(view_));
  }

 private:
  static void OnTitle(GObject*, GParamSpec*, gpointer self);
  static void OnLoading(GObject*, GParamSpec*, gpointer self);
  static void OnHistory(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer,
                        gpointer self);
  static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void OnProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
  static void OnDocumentTitleRead(const std::optional<String>& title, gpointer self);
  void Disconnect();
  // The user's navigations go ahead even while a page script's dialog is showing.
  void Navigate(std::function<void()> navigation) {
    webkit::NavigateDismissingDialogs(view_, std::move(navigation));
  }

  GtkWidget* container_;
  WebKitWebView* view_ = nullptr;
  webkit::PageFrame frame_;
  WebEngineListener* listener_ = nullptr;
  bool pageShown_ = false;  // a page has been committed: the web process did start
  // The page whose web process stopped, until the next load starts: WebKit empties the
  // view's title and address just after it reports the end of the process.
  struct StoppedPage {
    String title;
    String uri;
  };
  std::optional<StoppedPage> stopped_;
  std::optional<webkit::DocumentTitleReader> titleReader_;
  // The start of the document's own title as last read (see ViewTitleIsCut).
  std::optional<String> documentTitle_;
};

// WebKit hands the view's title cut after this many characters (measured with WebKitGTK
// 2.50), with no mark of the cut; a title shown longer than that must come from the document.
constexpr glong kViewTitleCut = 1000;

bool ViewTitleIsCut(const char* title) {
  return title && g_utf8_strlen(title, -1) >= kViewTitleCut;
}

String WebKitEngine::Title() const {
  if (stopped_) return stopped_->title;
  String title = OrEmpty(webkit_web_view_get_title(view_));
  if (ViewTitleIsCut(title.c_str()) && documentTitle_ && documentTitle_->starts_with(title))
    return *documentTitle_;
  return title;
}

WebKitEngine::~WebKitEngine() {
  Disconnect();
}

void WebKitEngine::Disconnect() {
  if (!view_) return;
  g_signal_handlers_disconnect_by_data(view_, this);
  webkit::RouteCommands(view_, nullptr);
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_back_forward_list(view_), this);
  titleReader_.reset();
}

void WebKitEngine::Create(WebEngineListener& listener) {
  listener_ = &listener;
  WebKitWebContext* context = webkit::SharedWebContext();
  if (webkit::SandboxEnabled() && !SandboxCanReachDisplay()) {
    listener_->EngineFailed();
    return;
  }
  view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
  frame_ = webkit::MakePageFrame(view_);
  gtk_box_pack_start(GTK_BOX(container_), frame_.root, TRUE, TRUE, 0);
  // The page's keys and menu go through the pane, so the window follows as for its buttons.
  webkit::RouteCommands(view_, [this](PageCommand command) { listener_->EngineCommand(command); });
  // New-window requests ("create") and script dialogs ("script-dialog") keep WebKit's own
  // handling: no handler of ours is connected to them.
  g_signal_connect(view_, "notify::title", G_CALLBACK(OnTitle), this);
  g_signal_connect(view_, "notify::is-loading", G_CALLBACK(OnLoading), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(OnLoadChanged), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(OnProcessTerminated), this);
  titleReader_.emplace(view_, OnDocumentTitleRead, this);
  // Read at this signal, can-go-back and can-go-forward are already current (at notify::uri
  // they are not).
  g_signal_connect(webkit_web_view_get_back_forward_list(view_), "changed", G_CALLBACK(OnHistory),
                   this);
  // The view takes loads at once and starts its web process in the background; whether
  // that process could start is known later (OnProcessTerminated). Loading before the view
  // is first shown measured faster and about 35 MiB smaller at start-up than waiting for
  // the main loop, so the engine is ready now.
  listener_->EngineReady();
}

// A title as long as WebKit's cut is read from the document first; the answer reports it.
void WebKitEngine::OnTitle(GObject*, GParamSpec*, gpointer self) {
  auto* engine = static_cast<WebKitEngine*>(self);
  if (ViewTitleIsCut(webkit_web_view_get_title(engine->view_))) return engine->titleReader_->Read();
  engine->listener_->EngineTitleChanged();
}

void WebKitEngine::OnLoading(GObject*, GParamSpec*, gpointer self) {
  static_cast<WebKitEngine*>(self)->listener_->EngineLoadingChanged();
}

void WebKitEngine::OnHistory(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer,
                             gpointer self) {
  static_cast<WebKitEngine*>(self)->listener_->EngineHistoryChanged();
}

void WebKitEngine::OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* engine = static_cast<WebKitEngine*>(self);
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      engine->stopped_.reset();
      break;
    case WEBKIT_LOAD_COMMITTED:
      engine->pageShown_ = true;
      engine->titleReader_->Cancel();  // its answer would be the previous document's
      engine->documentTitle_.reset();
      engine->listener_->EngineDocumentCommitted();
      break;
    case WEBKIT_LOAD_FINISHED:
      engine->titleReader_->Read();
      break;
    default:
      break;
  }
}

// A document that cannot be asked has no title but the view's.
void WebKitEngine::OnDocumentTitleRead(const std::optional<String>& title, gpointer self) {
  auto* engine = static_cast<WebKitEngine*>(self);
  engine->documentTitle_ = title;
  engine->listener_->EngineDocumentTitleKnown(title.value_or(engine->Title()));
}

// A web process that dies before it ever showed a page could not start: the engine failed.
// One that dies later leaves our page over the view, which keeps the address, title and
// history of the page that stopped; Refresh, Go or Back start a new web process.
void WebKitEngine::OnProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                       gpointer self) {
  auto* engine = static_cast<WebKitEngine*>(self);
  // Ended on purpose: a page that kept a navigation from starting; that navigation follows.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  if (engine->pageShown_) {
    engine->stopped_ = StoppedPage{engine->Title(), engine->Uri()};
    webkit::ShowErrorPage(engine->frame_, StoppedPageNotice(engine->stopped_->uri, reason));
    return;
  }
  engine->Disconnect();
  gtk_widget_hide(GTK_WIDGET(engine->view_));
  engine->listener_->EngineFailed();
}

}  // namespace

std::unique_ptr<WebEngine> NewWebKitEngine(void* container) {
  return std::make_unique<WebKitEngine>(static_cast<GtkWidget*>(container));
}

}  // namespace toolkit
