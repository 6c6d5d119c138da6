#include "toolkit/gtk/rich_edit_spell.h"

#include <gspell/gspell.h>

#include <initializer_list>

namespace toolkit::gtk {

namespace {

// Made on a worker thread: creating a checker loads its language's dictionaries (about
// 100 ms and several MiB for en_US), which the UI thread must not wait for. Each checker
// has an enchant broker of its own; what checkers share is gspell's list of languages,
// filled without a lock by the first one to need it. So one checker is made at a time, and
// the UI thread asks nothing of gspell's languages (the context menu's language entries)
// before its view's checker is there.
void MakeChecker(GTask* task, gpointer, gpointer, GCancellable*) {
  static GMutex oneAtATime;
  g_mutex_lock(&oneAtATime);
  // The language defaults to the user's own, else en_US, else any installed one.
  GspellChecker* checker = gspell_checker_new(nullptr);
  g_mutex_unlock(&oneAtATime);
  g_task_return_pointer(task, checker, g_object_unref);
}

// A word the user adds (Ignore All, Add) gspell takes off every mark of it in the buffer at
// once, searching the whole text: half a second on a list of 100,000 entries. Asking for a
// recheck instead covers the lines in view now and the others when they come into view,
// which is all gspell ever checks.
void OnWordAdded(GspellChecker* checker, const gchar*) {
  g_signal_stop_emission(checker, g_signal_get_invocation_hint(checker)->signal_id, 0);
  g_object_notify(G_OBJECT(checker), "language");  // what makes gspell check again
}

}  // namespace

SpellChecking::SpellChecking(GtkTextView* view, GtkTextBuffer* buffer)
    : view_(view), buffer_(buffer) {}

SpellChecking::~SpellChecking() {
  if (firstMapHandler_) g_signal_handler_disconnect(view_, firstMapHandler_);
  // The worker's result then goes nowhere (OnLoaded does not look at this object).
  if (loading_) {
    g_cancellable_cancel(loading_);
    g_object_unref(loading_);
  }
}

// A view that nobody has seen yet (a window created hidden) needs no dictionaries, so their
// loading waits for the view's first showing.
void SpellChecking::Set(bool on) {
  on_ = on;
  if (attached_) {
    Apply();
  } else if (on_ && gtk_widget_get_mapped(GTK_WIDGET(view_))) {
    StartLoading();
  } else if (on_ && !firstMapHandler_) {
    firstMapHandler_ = g_signal_connect(view_, "map", G_CALLBACK(OnFirstMap), this);
  }
}

void SpellChecking::OnFirstMap(GtkWidget* view, SpellChecking* self) {
  g_signal_handler_disconnect(view, self->firstMapHandler_);
  self->firstMapHandler_ = 0;
  if (self->on_) self->StartLoading();
}

void SpellChecking::StartLoading() {
  if (loading_) return;
  loading_ = g_cancellable_new();
  GTask* task = g_task_new(nullptr, loading_, OnLoaded, this);
  g_task_run_in_thread(task, MakeChecker);
  g_object_unref(task);
}

void SpellChecking::OnLoaded(GObject*, GAsyncResult* result, gpointer data) {
  // Cancelled: the control is gone, and `data` with it; the task frees the checker.
  GCancellable* cancellable = g_task_get_cancellable(G_TASK(result));
  if (g_cancellable_is_cancelled(cancellable)) return;
  auto* self = static_cast<SpellChecking*>(data);
  g_clear_object(&self->loading_);
  auto* checker = static_cast<GObject*>(g_task_propagate_pointer(G_TASK(result), nullptr));
  self->Attach(checker);
  g_object_unref(checker);
}

void SpellChecking::Attach(GObject* checker) {
  // Before gspell's own handlers, which come with the inline checking.
  for (const char* signal : {"word-added-to-session", "word-added-to-personal"})
    g_signal_connect(checker, signal, G_CALLBACK(OnWordAdded), nullptr);
  gspell_text_buffer_set_spell_checker(gspell_text_buffer_get_from_gtk_text_buffer(buffer_),
                                       GSPELL_CHECKER(checker));
  attached_ = true;
  // Then the inline checking, so the view's visible lines are checked once, with the checker.
  gspell_text_view_set_enable_language_menu(gspell_text_view_get_from_gtk_text_view(view_), TRUE);
  Apply();
}

void SpellChecking::Apply() {
  gspell_text_view_set_inline_spell_checking(gspell_text_view_get_from_gtk_text_view(view_), on_);
}

}  // namespace toolkit::gtk
