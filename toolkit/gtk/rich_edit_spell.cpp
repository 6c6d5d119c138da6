#include "toolkit/gtk/rich_edit_spell.h"

#include <gspell/gspell.h>

namespace toolkit::gtk {

SpellChecking::SpellChecking(GtkTextView* view, GtkTextBuffer* buffer)
    : view_(view), buffer_(buffer) {
  gspell_text_view_set_enable_language_menu(gspell_text_view_get_from_gtk_text_view(view), TRUE);
}

SpellChecking::~SpellChecking() {
  if (firstMapHandler_) g_signal_handler_disconnect(view_, firstMapHandler_);
}

// Loading the checker's dictionaries costs tens of milliseconds and several MiB; a view that
// nobody has seen yet (a window created hidden) needs none of it, so they wait for the view's
// first showing, before it is first drawn.
void SpellChecking::Set(bool on) {
  on_ = on;
  if (gtk_widget_get_mapped(GTK_WIDGET(view_))) {
    Apply();
  } else if (!firstMapHandler_) {
    firstMapHandler_ = g_signal_connect(view_, "map", G_CALLBACK(OnFirstMap), this);
  }
}

void SpellChecking::OnFirstMap(GtkWidget* view, SpellChecking* self) {
  g_signal_handler_disconnect(view, self->firstMapHandler_);
  self->firstMapHandler_ = 0;
  self->Apply();
}

void SpellChecking::Apply() {
  if (on_) {
    // The checker's language defaults to the user's own.
    GspellTextBuffer* spellBuffer = gspell_text_buffer_get_from_gtk_text_buffer(buffer_);
    if (!gspell_text_buffer_get_spell_checker(spellBuffer)) {
      GspellChecker* checker = gspell_checker_new(nullptr);
      gspell_text_buffer_set_spell_checker(spellBuffer, checker);
      g_object_unref(checker);
    }
  }
  gspell_text_view_set_inline_spell_checking(gspell_text_view_get_from_gtk_text_view(view_), on_);
}

}  // namespace toolkit::gtk
