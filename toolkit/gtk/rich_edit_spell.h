// The rich-edit control's inline spell checking (gspell): off on links, started at the
// view's first showing. Internal to the rich-edit control.
#pragma once

#include <gtk/gtk.h>

namespace toolkit::gtk {

class SpellChecking {
 public:
  // For `view` showing `buffer` (the view may show another buffer for a while). The view's
  // context menu offers the checker's languages.
  SpellChecking(GtkTextView* view, GtkTextBuffer* buffer);
  ~SpellChecking();
  SpellChecking(const SpellChecking&) = delete;
  SpellChecking& operator=(const SpellChecking&) = delete;

  // Turns the checking on or off; a view not yet shown starts it at its first showing.
  void Set(bool on);

 private:
  void Apply();
  static void OnFirstMap(GtkWidget* view, SpellChecking* self);

  GtkTextView* view_;
  GtkTextBuffer* buffer_;
  bool on_ = false;
  gulong firstMapHandler_ = 0;
};

}  // namespace toolkit::gtk
