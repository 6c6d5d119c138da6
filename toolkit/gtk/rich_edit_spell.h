// The rich-edit control's inline spell checking (gspell): off on links, started at the
// view's first showing with a checker whose dictionaries a worker thread loads, so the view
// shows at once and its marks follow. Internal to the rich-edit control.
#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>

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
  void StartLoading();
  void Attach(GObject* checker);
  void Apply();
  static void OnFirstMap(GtkWidget* view, SpellChecking* self);
  static void OnLoaded(GObject*, GAsyncResult* result, gpointer self);

  GtkTextView* view_;
  GtkTextBuffer* buffer_;
  bool on_ = false;
  gulong firstMapHandler_ = 0;
  GCancellable* loading_ = nullptr;  // while a worker loads the checker
  bool attached_ = false;            // the buffer has its checker
};

}  // namespace toolkit::gtk
