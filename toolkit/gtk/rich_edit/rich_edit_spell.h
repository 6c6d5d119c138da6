// The rich-edit control's inline spell checking (gspell): off on links, started at the
// view's first showing with a checker whose dictionaries a worker thread loads, so the view
// shows at once and its marks follow; a language chosen from the context menu loads the same
// way, and the suggestions for a misspelt word are found on a worker while the menu is open.
// Internal to the rich-edit control.
#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>

#include "toolkit/gtk/rich_edit/rich_edit_suggestions.h"

typedef struct _GspellChecker GspellChecker;
typedef struct _GspellLanguage GspellLanguage;

namespace toolkit::gtk {

class SpellChecking {
 public:
  // For `view` showing `buffer` (the view may show another buffer for a while).
  SpellChecking(GtkTextView* view, GtkTextBuffer* buffer);
  ~SpellChecking();
  SpellChecking(const SpellChecking&) = delete;
  SpellChecking& operator=(const SpellChecking&) = delete;

  // Turns the checking on or off. It starts once the view has been shown and its checker is
  // loaded; from then on the view's context menu offers the checker's languages.
  void Set(bool on);

 private:
  void StartLoading(const GspellLanguage* language);  // the default language when null
  void CancelLoading();
  void Attach(GspellChecker* checker);
  void Apply();
  void Choose(const GspellLanguage* language);
  GtkWidget* LanguageMenu();
  GtkWidget* SuggestionsEntry();
  static void OnFirstMap(GtkWidget* view, SpellChecking* self);
  static void OnLoaded(GObject*, GAsyncResult* result, gpointer self);
  static gboolean OnButtonPress(GtkWidget* view, GdkEventButton* event, SpellChecking* self);
  static gboolean OnPopupKey(GtkWidget* view, SpellChecking* self);
  static void OnPopup(GtkTextView*, GtkWidget* popup, SpellChecking* self);

  GtkTextView* view_;
  GtkTextBuffer* buffer_;
  bool on_ = false;
  gulong firstMapHandler_ = 0;
  GCancellable* loading_ = nullptr;  // while a worker loads the checker
  bool attached_ = false;            // the buffer has its checker
  int menuOffset_ = 0;               // the character the context menu was opened on
  SpellSuggestions suggestions_;
};

}  // namespace toolkit::gtk
