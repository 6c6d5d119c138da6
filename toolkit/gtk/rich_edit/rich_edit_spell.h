// The rich-edit control's inline spell checking (gspell): off on links, started at the
// view's first showing with a checker whose dictionaries a worker thread loads, so the view
// shows at once and its marks follow; a language chosen from the context menu loads the same
// way. Internal to the rich-edit control.
#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>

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
  static void OnFirstMap(GtkWidget* view, SpellChecking* self);
  static void OnLoaded(GObject*, GAsyncResult* result, gpointer self);
  static void OnPopupStart(GtkTextView*, GtkWidget* popup, SpellChecking* self);
  static void OnPopupEnd(GtkTextView*, GtkWidget* popup, SpellChecking* self);

  GtkTextView* view_;
  GtkTextBuffer* buffer_;
  bool on_ = false;
  gulong firstMapHandler_ = 0;
  GCancellable* loading_ = nullptr;  // while a worker loads the checker
  bool attached_ = false;            // the buffer has its checker
  int popupItems_ = 0;               // the context menu's own entries, before gspell's
};

}  // namespace toolkit::gtk
