#include "toolkit/gtk/webkit/page_before_quit.h"

#include <utility>

#include "toolkit/application.h"
#include "toolkit/gtk/webkit/question_dialog.h"
#include "toolkit/gtk/webkit/site.h"

namespace toolkit::webkit {

namespace {

// A web process that does not answer (a script in an endless loop) would keep the window
// open for ever; this long after the request the program ends without its answer.
constexpr guint kUnansweredMs = 5000;

struct QuitState {
  WebKitWebView* view = nullptr;  // weak: the main pane's view, while it lives
  bool asking = false;            // the page was asked and has not answered yet
  bool mayQuit = false;           // the page let go; the next close check passes once
  guint unansweredTimer = 0;
};

QuitState& State() {
  static QuitState state;
  return state;
}

void StopWaiting() {
  QuitState& state = State();
  state.asking = false;
  if (state.unansweredTimer) g_source_remove(std::exchange(state.unansweredTimer, 0));
}

void QuitNow() {
  StopWaiting();
  State().mayQuit = true;
  Application->CloseMainForm();  // the other checks (running downloads) come after the page
}

gboolean OnUnanswered(gpointer) {
  State().unansweredTimer = 0;
  QuitNow();
  return G_SOURCE_REMOVE;
}

// WebKit answers try_close with "close" once the page let go (at once without a handler).
void OnClose(WebKitWebView*, gpointer) {
  if (State().asking) QuitNow();
}

Question LeaveQuestion(WebKitWebView* view) {
  return {"Leave Page", "Leave " + SiteOfView(view) + " and quit?",
          "Changes you made on this page may not be saved.", "Leave", "Stay"};
}

// The page's question while the program is closing is ours, beside the window, so that
// Stay is known here and the next close asks again.
gboolean OnScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer) {
  if (!State().asking ||
      webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
    return FALSE;
  if (State().unansweredTimer) g_source_remove(std::exchange(State().unansweredTimer, 0));
  webkit_script_dialog_ref(dialog);
  Ask(GTK_WIDGET(view), LeaveQuestion(view), [dialog](bool leave) {
    if (!leave) StopWaiting();
    webkit_script_dialog_confirm_set_confirmed(dialog, leave);
    webkit_script_dialog_close(dialog);
    webkit_script_dialog_unref(dialog);
  });
  return TRUE;
}

bool PageLetsGo() {
  QuitState& state = State();
  if (!state.view || std::exchange(state.mayQuit, false)) return true;
  if (state.asking) return false;
  state.asking = true;
  state.unansweredTimer = g_timeout_add(kUnansweredMs, OnUnanswered, nullptr);
  webkit_web_view_try_close(state.view);
  return false;
}

}  // namespace

void AskPageBeforeQuitting(WebKitWebView* view) {
  QuitState& state = State();
  if (state.view)
    g_object_remove_weak_pointer(G_OBJECT(state.view), reinterpret_cast<gpointer*>(&state.view));
  else
    Application->AddCloseCheck(PageLetsGo);
  state.view = view;
  g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&state.view));
  g_signal_connect(view, "close", G_CALLBACK(OnClose), nullptr);
  g_signal_connect(view, "script-dialog", G_CALLBACK(OnScriptDialog), nullptr);
}

}  // namespace toolkit::webkit
