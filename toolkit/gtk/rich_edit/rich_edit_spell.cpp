#include "toolkit/gtk/rich_edit/rich_edit_spell.h"

#include <gspell/gspell.h>

#include <initializer_list>

#include "toolkit/gtk/spell_language.h"

namespace toolkit::gtk {

namespace {

// Checkers are made and freed on worker threads: creating one loads its language's
// dictionaries (about 100 ms and several MiB for en_US), which the UI thread must not wait
// for. Each checker has an enchant broker of its own; what they share is gspell's list of
// languages, filled without a lock by the first one to need it, and hunspell's table of
// characters, counted without a lock by every dictionary made and freed. So one checker is
// made or freed at a time, never on the UI thread, and the UI thread asks nothing of
// gspell's languages (the context menu's Language entries) before its view's checker is
// there. Web pages check in the same language (DefaultSpellLanguage), under the same lock.
void MakeChecker(GTask* task, gpointer, gpointer language, GCancellable*) {
  g_mutex_lock(SpellLibraryLock());
  auto* chosen = static_cast<const GspellLanguage*>(language);
  GspellChecker* checker = gspell_checker_new(chosen ? chosen : DefaultSpellLanguage());
  g_mutex_unlock(SpellLibraryLock());
  g_task_return_pointer(task, checker, g_object_unref);
}

void FreeChecker(GTask*, gpointer, gpointer checker, GCancellable*) {
  g_mutex_lock(SpellLibraryLock());
  g_object_unref(checker);
  g_mutex_unlock(SpellLibraryLock());
}

// Hands the last reference to `checker` to a worker.
void Drop(GspellChecker* checker) {
  GTask* task = g_task_new(nullptr, nullptr, nullptr, nullptr);
  g_task_set_task_data(task, checker, nullptr);
  g_task_run_in_thread(task, FreeChecker);
  g_object_unref(task);
}

// A word the user adds (Ignore All, Add) gspell takes off every mark of it in the buffer at
// once, searching the whole text: half a second on a list of 100,000 entries. Asking for a
// recheck instead covers the lines in view now and the others when they come into view,
// which is all gspell ever checks.
void OnWordAdded(GspellChecker* checker, const gchar*) {
  g_signal_stop_emission(checker, g_signal_get_invocation_hint(checker)->signal_id, 0);
  g_object_notify(G_OBJECT(checker), "language");  // what makes gspell check again
}

int CountItems(GtkWidget* menu) {
  GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
  const int count = static_cast<int>(g_list_length(items));
  g_list_free(items);
  return count;
}

constexpr char kLanguageKey[] = "tamlo-spell-language";

}  // namespace

// Before and after gspell's own entries (spelling suggestions), which the view's signal
// gets first.
SpellChecking::SpellChecking(GtkTextView* view, GtkTextBuffer* buffer)
    : view_(view), buffer_(buffer) {
  g_signal_connect(view, "populate-popup", G_CALLBACK(OnPopupStart), this);
  g_signal_connect_after(view, "populate-popup", G_CALLBACK(OnPopupEnd), this);
}

SpellChecking::~SpellChecking() {
  g_signal_handlers_disconnect_by_data(view_, this);
  CancelLoading();  // OnLoaded then does not look at this object
  if (!attached_) return;
  // The buffer and the view's inline checking let go of the checker here, the worker last.
  GspellTextBuffer* spellBuffer = gspell_text_buffer_get_from_gtk_text_buffer(buffer_);
  GspellChecker* checker =
      GSPELL_CHECKER(g_object_ref(gspell_text_buffer_get_spell_checker(spellBuffer)));
  gspell_text_buffer_set_spell_checker(spellBuffer, nullptr);
  Drop(checker);
}

// A view that nobody has seen yet (a window created hidden) needs no dictionaries, so their
// loading waits for the view's first showing.
void SpellChecking::Set(bool on) {
  on_ = on;
  if (attached_) {
    Apply();
  } else if (on_ && gtk_widget_get_mapped(GTK_WIDGET(view_))) {
    StartLoading(nullptr);
  } else if (on_ && !firstMapHandler_) {
    firstMapHandler_ = g_signal_connect(view_, "map", G_CALLBACK(OnFirstMap), this);
  }
}

void SpellChecking::OnFirstMap(GtkWidget* view, SpellChecking* self) {
  g_signal_handler_disconnect(view, self->firstMapHandler_);
  self->firstMapHandler_ = 0;
  if (self->on_ && !self->loading_) self->StartLoading(nullptr);
}

// A checker asked for while another loads replaces it.
void SpellChecking::StartLoading(const GspellLanguage* language) {
  CancelLoading();
  loading_ = g_cancellable_new();
  GTask* task = g_task_new(nullptr, loading_, OnLoaded, this);
  g_task_set_check_cancellable(task, FALSE);  // a checker no longer wanted comes back too
  g_task_set_task_data(task, const_cast<GspellLanguage*>(language), nullptr);
  g_task_run_in_thread(task, MakeChecker);
  g_object_unref(task);
}

void SpellChecking::CancelLoading() {
  if (!loading_) return;
  g_cancellable_cancel(loading_);
  g_clear_object(&loading_);
}

void SpellChecking::OnLoaded(GObject*, GAsyncResult* result, gpointer data) {
  auto* checker = static_cast<GspellChecker*>(g_task_propagate_pointer(G_TASK(result), nullptr));
  // Cancelled: the control is gone, and `data` with it, or another checker was asked for.
  if (g_cancellable_is_cancelled(g_task_get_cancellable(G_TASK(result)))) return Drop(checker);
  auto* self = static_cast<SpellChecking*>(data);
  g_clear_object(&self->loading_);
  self->Attach(checker);
}

// Takes the reference to `checker`.
void SpellChecking::Attach(GspellChecker* checker) {
  // Before gspell's own handlers, which come with the inline checking.
  for (const char* signal : {"word-added-to-session", "word-added-to-personal"})
    g_signal_connect(checker, signal, G_CALLBACK(OnWordAdded), nullptr);
  // Then the inline checking, so the view's visible lines are checked once, with the checker.
  GspellTextBuffer* spellBuffer = gspell_text_buffer_get_from_gtk_text_buffer(buffer_);
  GspellChecker* replaced = gspell_text_buffer_get_spell_checker(spellBuffer);
  if (replaced) g_object_ref(replaced);
  gspell_text_buffer_set_spell_checker(spellBuffer, checker);
  g_object_unref(checker);  // the buffer's now
  if (replaced) Drop(replaced);
  attached_ = true;
  Apply();
}

void SpellChecking::Apply() {
  gspell_text_view_set_inline_spell_checking(gspell_text_view_get_from_gtk_text_view(view_), on_);
}

// The language in use again drops the one loading.
void SpellChecking::Choose(const GspellLanguage* language) {
  GspellChecker* checker =
      gspell_text_buffer_get_spell_checker(gspell_text_buffer_get_from_gtk_text_buffer(buffer_));
  if (language == gspell_checker_get_language(checker))
    CancelLoading();
  else
    StartLoading(language);
}

// The installed languages, as gspell's own Language entries list them; gspell's would load
// the chosen language's dictionaries on the UI thread (about 100 ms), ours load them on the
// worker, the view keeping its checker until the new one is there.
GtkWidget* SpellChecking::LanguageMenu() {
  GtkWidget* menu = gtk_menu_new();
  for (const GList* item = gspell_language_get_available(); item; item = item->next) {
    auto* language = static_cast<const GspellLanguage*>(item->data);
    GtkWidget* entry = gtk_menu_item_new_with_label(gspell_language_get_name(language));
    g_object_set_data(G_OBJECT(entry), kLanguageKey, const_cast<GspellLanguage*>(language));
    g_signal_connect(entry, "activate", G_CALLBACK(+[](GtkWidget* chosen, SpellChecking* self) {
                       self->Choose(static_cast<const GspellLanguage*>(
                           g_object_get_data(G_OBJECT(chosen), kLanguageKey)));
                     }),
                     this);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
  }
  return menu;
}

void SpellChecking::OnPopupStart(GtkTextView*, GtkWidget* popup, SpellChecking* self) {
  if (GTK_IS_MENU(popup)) self->popupItems_ = CountItems(popup);
}

// Where gspell puts its Language entry: above the separator it puts over the view's own
// entries when it checks inline, else on top with a separator of its own.
void SpellChecking::OnPopupEnd(GtkTextView*, GtkWidget* popup, SpellChecking* self) {
  if (!self->attached_ || !GTK_IS_MENU(popup)) return;
  GtkWidget* entry = gtk_menu_item_new_with_mnemonic(g_dgettext("gspell-1", "_Language"));
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(entry), self->LanguageMenu());
  gtk_widget_show_all(entry);
  const int gspellItems = CountItems(popup) - self->popupItems_;
  if (gspellItems > 0) {
    gtk_menu_shell_insert(GTK_MENU_SHELL(popup), entry, gspellItems - 1);
    return;
  }
  GtkWidget* separator = gtk_separator_menu_item_new();
  gtk_widget_show(separator);
  gtk_menu_shell_prepend(GTK_MENU_SHELL(popup), separator);
  gtk_menu_shell_prepend(GTK_MENU_SHELL(popup), entry);
}

}  // namespace toolkit::gtk
