#include "toolkit/gtk/webkit/script_dialogs.h"

#include <utility>

#include "toolkit/gtk/webkit/page_frame.h"

namespace toolkit::webkit {

namespace {

constexpr char kDialogs[] = "tamlo-script-dialogs";
// From this dialog of one page on, the bar offers to stop them.
constexpr int kDialogsBeforeOffer = 3;
// A page that keeps its web process busy (a script showing dialogs in a loop) never lets a
// navigation start; this long after the request, the page is ended instead.
constexpr guint kNavigationStartMs = 800;

struct PageDialogs {
  WebKitWebView* view = nullptr;
  WebKitScriptDialog* showing = nullptr;  // a reference to the dialog on screen, if any
  int count = 0;                          // dialogs of the page shown so far
  bool stopped = false;                   // the page's dialogs are answered without showing
  GtkWidget* offer = nullptr;             // the bar offering to stop them
  std::function<void()> navigation;       // asked for, and not started yet
  guint navigationTimer = 0;

  ~PageDialogs() {
    if (offer) DisconnectWithin(offer, this);
    Forget();
    if (navigationTimer) g_source_remove(navigationTimer);
  }
  void Forget() {
    if (showing) webkit_script_dialog_unref(std::exchange(showing, nullptr));
  }
  void Dismiss() {
    if (showing) webkit_script_dialog_close(showing);
    Forget();
  }
};

PageDialogs* DialogsOf(WebKitWebView* view) {
  return static_cast<PageDialogs*>(g_object_get_data(G_OBJECT(view), kDialogs));
}

// Dialogs answered without showing: as if dismissed, except that leaving the page is allowed.
void AnswerAtOnce(WebKitScriptDialog* dialog) {
  if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
    webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
}

void ShowOffer(PageDialogs* dialogs, bool shown) {
  if (dialogs->offer) gtk_widget_set_visible(dialogs->offer, shown);
}

gboolean OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  auto* dialogs = static_cast<PageDialogs*>(data);
  if (dialogs->stopped) {
    AnswerAtOnce(dialog);
    return TRUE;
  }
  dialogs->Forget();
  dialogs->showing = webkit_script_dialog_ref(dialog);
  if (++dialogs->count >= kDialogsBeforeOffer) ShowOffer(dialogs, true);
  return FALSE;  // WebKit shows its own dialog
}

void OnStopDialogs(GtkButton*, gpointer data) {
  auto* dialogs = static_cast<PageDialogs*>(data);
  dialogs->stopped = true;
  dialogs->Dismiss();
  ShowOffer(dialogs, false);
}

// Leaving the page ends its dialogs' count and any stop asked for it.
void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* dialogs = static_cast<PageDialogs*>(data);
  if (event == WEBKIT_LOAD_STARTED && dialogs->navigationTimer) {
    g_source_remove(std::exchange(dialogs->navigationTimer, 0));
    dialogs->navigation = nullptr;
  }
  if (event != WEBKIT_LOAD_COMMITTED) return;
  dialogs->Forget();
  dialogs->count = 0;
  dialogs->stopped = false;
  ShowOffer(dialogs, false);
}

gboolean EndBlockingPage(gpointer data) {
  auto* dialogs = static_cast<PageDialogs*>(data);
  dialogs->navigationTimer = 0;
  std::function<void()> navigation = std::exchange(dialogs->navigation, nullptr);
  webkit_web_view_terminate_web_process(dialogs->view);
  if (navigation) navigation();
  return G_SOURCE_REMOVE;
}

GtkWidget* NewOffer(PageDialogs* dialogs) {
  GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_container_set_border_width(GTK_CONTAINER(bar), 4);
  GtkWidget* label = gtk_label_new("This page keeps showing dialogs.");
  GtkWidget* button = gtk_button_new_with_label("Stop This Page's Dialogs");
  g_signal_connect(button, "clicked", G_CALLBACK(OnStopDialogs), dialogs);
  gtk_box_pack_start(GTK_BOX(bar), label, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(bar), button, FALSE, FALSE, 0);
  gtk_widget_show(label);
  gtk_widget_show(button);
  gtk_widget_set_no_show_all(bar, TRUE);
  // The bar goes with the frame, which may go before or after the view.
  g_signal_connect_swapped(
      bar, "destroy", G_CALLBACK(+[](PageDialogs* owner) { owner->offer = nullptr; }), dialogs);
  return bar;
}

void DeleteDialogs(gpointer data) {
  delete static_cast<PageDialogs*>(data);
}

}  // namespace

void AttachScriptDialogs(PageFrame& frame) {
  auto* dialogs = new PageDialogs;
  dialogs->view = frame.view;
  dialogs->offer = NewOffer(dialogs);
  gtk_box_pack_start(frame.bars, dialogs->offer, FALSE, FALSE, 0);
  g_object_set_data_full(G_OBJECT(frame.view), kDialogs, dialogs, DeleteDialogs);
  g_signal_connect(frame.view, "script-dialog", G_CALLBACK(OnScriptDialog), dialogs);
  g_signal_connect(frame.view, "load-changed", G_CALLBACK(OnLoadChanged), dialogs);
}

void NavigateDismissingDialogs(WebKitWebView* view, std::function<void()> navigate) {
  PageDialogs* dialogs = DialogsOf(view);
  if (!dialogs || !dialogs->showing) {
    navigate();
    return;
  }
  dialogs->stopped = true;
  dialogs->Dismiss();
  navigate();
  dialogs->navigation = std::move(navigate);
  if (dialogs->navigationTimer) g_source_remove(dialogs->navigationTimer);
  dialogs->navigationTimer = g_timeout_add(kNavigationStartMs, EndBlockingPage, dialogs);
}

}  // namespace toolkit::webkit
