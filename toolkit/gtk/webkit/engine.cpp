// The WebKitGTK 4.1 engine: a WebKitWebView, in its page frame, inside the pane's box. Only
// this folder includes WebKit. The engine carries out primitives and reports the view's
// changes; it decides nothing: the pane does, and two features beside it (display_reach.cpp:
// whether a web process can start here; stopped_page.cpp: the page whose process stopped).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>

#include "toolkit/gtk/webkit/display_reach.h"
#include "toolkit/gtk/webkit/document_title.h"
#include "toolkit/gtk/webkit/page_before_quit.h"
#include "toolkit/gtk/webkit/page_frame.h"
#include "toolkit/gtk/webkit/script_dialogs.h"
#include "toolkit/gtk/webkit/stopped_page.h"
#include "toolkit/gtk/webkit/user_navigation.h"
#include "toolkit/gtk/webkit/view_commands.h"
#include "toolkit/gtk/webkit/web_context.h"
#include "toolkit/web_engine.h"

namespace toolkit {

namespace {

String OrEmpty(const char* text) {
  return text ? String(text) : String();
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
  void StopLoading() override { webkit::StopForUser(view_); }
  void RunViewCommand(PageCommand command) override { webkit::RunOnView(view_, command); }
  bool CanGoBack() const override { return webkit_web_view_can_go_back(view_); }
  bool CanGoForward() const override { return webkit_web_view_can_go_forward(view_); }
  bool IsLoading() const override { return webkit_web_view_is_loading(view_); }
  String Title() const override;
  String Uri() const override { return stopped_.Uri(OrEmpty(webkit_web_view_get_uri(view_))); }

 private:
  static void OnTitle(GObject*, GParamSpec*, gpointer self);
  static void OnLoading(GObject*, GParamSpec*, gpointer self);
  static void OnHistory(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer,
                        gpointer self);
  static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void OnProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
  static void OnDocumentTitleRead(const std::optional<String>& title, gpointer self);
  void ReadDocumentTitle();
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
  webkit::StoppedPage stopped_;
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
  String title = OrEmpty(webkit_web_view_get_title(view_));
  if (ViewTitleIsCut(title.c_str()) && documentTitle_ && documentTitle_->starts_with(title))
    title = *documentTitle_;
  return stopped_.Title(title);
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
  if (!webkit::WebProcessCanReachDisplay()) {
    listener_->EngineFailed();
    return;
  }
  view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
  frame_ = webkit::MakePageFrame(view_);
  webkit::AskPageBeforeQuitting(view_);  // the main pane's page, at the main window's close
  gtk_box_pack_start(GTK_BOX(container_), frame_.root, TRUE, TRUE, 0);
  // The page's keys and menu go through the pane, so the window follows as for its buttons.
  webkit::RouteCommands(view_, [this](PageCommand command) { listener_->EngineCommand(command); });
  // New-window requests ("create") and script dialogs ("script-dialog") are the page frame's
  // (new_windows.cpp, script_dialogs.cpp): here only what the pane hears of.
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

// A title as long as WebKit's cut is read from the document first; the answer reports it. A
// whole title that arrives while the document is being asked is the answer.
void WebKitEngine::OnTitle(GObject*, GParamSpec*, gpointer self) {
  auto* engine = static_cast<WebKitEngine*>(self);
  const char* viewTitle = webkit_web_view_get_title(engine->view_);
  if (ViewTitleIsCut(viewTitle)) return engine->titleReader_->Read();
  if (engine->titleReader_->Reading() && viewTitle && *viewTitle) {
    engine->titleReader_->Cancel();
    return OnDocumentTitleRead(String(viewTitle), engine);
  }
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
      engine->stopped_.Forget();
      break;
    case WEBKIT_LOAD_COMMITTED:
      engine->pageShown_ = true;
      engine->titleReader_->Cancel();  // its answer would be the previous document's
      engine->documentTitle_.reset();
      engine->listener_->EngineDocumentCommitted();
      break;
    case WEBKIT_LOAD_FINISHED:
      engine->ReadDocumentTitle();
      break;
    default:
      break;
  }
}

// The view's title once loading has ended is the document's own, unless it is empty (it may
// not have arrived yet) or cut. Only then is the document asked: an answer from a page's
// script makes a JavaScript engine in this process too, some 6 MiB, and a script world in
// the page's.
void WebKitEngine::ReadDocumentTitle() {
  const char* viewTitle = webkit_web_view_get_title(view_);
  if (!viewTitle || !*viewTitle || ViewTitleIsCut(viewTitle)) return titleReader_->Read();
  OnDocumentTitleRead(String(viewTitle), this);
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
    return engine->stopped_.Show(engine->frame_, engine->Title(), engine->Uri(), reason);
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
