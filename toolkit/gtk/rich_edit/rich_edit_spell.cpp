#include "toolkit/gtk/rich_edit/rich_edit_spell.h"

#include <gspell/gspell.h>

#include <initializer_list>

#include "toolkit/gtk/background_work.h"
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
  RunCountedInThread(task, FreeChecker);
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

// gspell's mark over a misspelt word: an underline in the theme's error colour (the list's
// own underlines have no colour of their own).
bool IsSpellMark(GtkTextTag* tag) {
  PangoUnderline underline = PANGO_UNDERLINE_NONE;
  gboolean colourSet = FALSE;
  g_object_get(tag, "underline", &underline, "underline-rgba-set", &colourSet, nullptr);
  return underline == PANGO_UNDERLINE_ERROR || (underline != PANGO_UNDERLINE_NONE && colourSet);
}

GtkTextTag* SpellMarkAt(const GtkTextIter& iter) {
  GSList* tags = gtk_text_iter_get_tags(&iter);
  GtkTextTag* mark = nullptr;
  for (GSList* item = tags; item && !mark; item = item->next)
    if (IsSpellMark(GTK_TEXT_TAG(item->data))) mark = GTK_TEXT_TAG(item->data);
  g_slist_free(tags);
  return mark;
}

// The misspelt word at or just before `offset`, as gspell marked it.
bool MisspeltWordAt(GtkTextBuffer* buffer, int offset, GtkTextIter& start, GtkTextIter& end) {
  gtk_text_buffer_get_iter_at_offset(buffer, &start, offset);
  GtkTextTag* mark = SpellMarkAt(start);
  if (!mark && gtk_text_iter_backward_char(&start)) mark = SpellMarkAt(start);
  if (!mark) return false;
  end = start;
  if (!gtk_text_iter_starts_tag(&start, mark)) gtk_text_iter_backward_to_tag_toggle(&start, mark);
  gtk_text_iter_forward_to_tag_toggle(&end, mark);
  return true;
}

GspellChecker* CheckerOf(GtkTextBuffer* buffer) {
  return gspell_text_buffer_get_spell_checker(gspell_text_buffer_get_from_gtk_text_buffer(buffer));
}

constexpr char kLanguageKey[] = "tamlo-spell-language";

}  // namespace

// gspell's own context-menu entries find their suggestions on the UI thread, 10-50 ms a
// word; ours stand in for them.
SpellChecking::SpellChecking(GtkTextView* view, GtkTextBuffer* buffer)
    : view_(view), buffer_(buffer) {
  g_signal_handlers_disconnect_matched(
      view, GSignalMatchType(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA),
      g_signal_lookup("populate-popup", GTK_TYPE_TEXT_VIEW), 0, nullptr, nullptr,
      gspell_text_view_get_from_gtk_text_view(view));
  g_signal_connect(view, "button-press-event", G_CALLBACK(OnButtonPress), this);
  g_signal_connect(view, "popup-menu", G_CALLBACK(OnPopupKey), this);
  g_signal_connect_after(view, "populate-popup", G_CALLBACK(OnPopup), this);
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
  RunCountedInThread(task, MakeChecker);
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

// The right button's character, as gspell takes it: the caret does not move there.
gboolean SpellChecking::OnButtonPress(GtkWidget* view, GdkEventButton* event, SpellChecking* self) {
  if (event->button != GDK_BUTTON_SECONDARY) return FALSE;
  int x, y;
  gtk_text_view_window_to_buffer_coords(GTK_TEXT_VIEW(view), GTK_TEXT_WINDOW_TEXT,
                                        static_cast<int>(event->x), static_cast<int>(event->y), &x,
                                        &y);
  GtkTextIter iter;
  gtk_text_view_get_iter_at_location(GTK_TEXT_VIEW(view), &iter, x, y);
  self->menuOffset_ = gtk_text_iter_get_offset(&iter);
  return FALSE;
}

// The menu key's: the caret's.
gboolean SpellChecking::OnPopupKey(GtkWidget*, SpellChecking* self) {
  GtkTextIter caret;
  gtk_text_buffer_get_iter_at_mark(self->buffer_, &caret,
                                   gtk_text_buffer_get_insert(self->buffer_));
  self->menuOffset_ = gtk_text_iter_get_offset(&caret);
  return FALSE;
}

// Over a misspelt word, its suggestions; no entry where the checking is off or the view shows
// a placeholder.
GtkWidget* SpellChecking::SuggestionsEntry() {
  if (!on_ || gtk_text_view_get_buffer(view_) != buffer_) return nullptr;
  GtkTextIter start, end;
  if (!MisspeltWordAt(buffer_, menuOffset_, start, end)) return nullptr;
  return suggestions_.MenuEntry(buffer_, start, end,
                                gspell_checker_get_language(CheckerOf(buffer_)));
}

// On top of the view's own entries: the suggestions, the languages, a separator.
void SpellChecking::OnPopup(GtkTextView*, GtkWidget* popup, SpellChecking* self) {
  if (!self->attached_ || !GTK_IS_MENU(popup)) return;
  GtkWidget* separator = gtk_separator_menu_item_new();
  gtk_widget_show(separator);
  gtk_menu_shell_prepend(GTK_MENU_SHELL(popup), separator);
  GtkWidget* entry = gtk_menu_item_new_with_mnemonic(g_dgettext("gspell-1", "_Language"));
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(entry), self->LanguageMenu());
  gtk_widget_show_all(entry);
  gtk_menu_shell_prepend(GTK_MENU_SHELL(popup), entry);
  if (GtkWidget* suggestions = self->SuggestionsEntry())
    gtk_menu_shell_prepend(GTK_MENU_SHELL(popup), suggestions);
}

}  // namespace toolkit::gtk
