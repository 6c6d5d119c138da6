// The rich-edit control's links for the keyboard and for assistive technology: Ctrl+Enter
// opens the link at the caret, the context menu offers Open Link and Copy Link Address over a
// link, and the view's accessible is a hypertext whose links each give their address and an
// activate action. Internal to the rich-edit control.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <vector>

#include "toolkit/object.h"

namespace toolkit::gtk {

// A link of the text: its characters and the address a click on it gives.
struct TextLink {
  int start, end;
  String url;
};

// What the control knows of its links.
struct LinkSource {
  // The text (the view may show a placeholder for a while).
  GtkTextBuffer* buffer;
  // The link at a character offset, if any.
  std::function<std::optional<TextLink>(int offset)> linkAt;
  // Marks the links of the whole text (they are otherwise marked where shown).
  std::function<void()> markAll;
  // Opens a link as a left click on it does.
  std::function<void(const String& url)> open;
};

// A text view whose accessible lists its links (AtkHypertext).
GtkWidget* NewLinkTextView();

// Gives the view its link keys, menu entries and accessible links; the view keeps `source`.
void AttachLinks(GtkTextView* view, LinkSource source);

}  // namespace toolkit::gtk
