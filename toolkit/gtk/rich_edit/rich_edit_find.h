// Find in the rich-edit control: Ctrl+F shows a bar under the text with a search entry, the
// count ("3 of 12", "No matches"), Previous, Next and Close. Case is ignored; every match in
// view is highlighted and the current one selected and scrolled to; Enter and Shift+Enter,
// F3 and Shift+F3 move between them; Escape hides the bar. The matches are counted on
// another thread over a copy of the text, so typing never waits for a long list. Internal
// to the rich-edit control.
#pragma once

#include <gtk/gtk.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace toolkit::gtk {

// Gives the view its find bar, made and placed under the view's scrolling frame the first
// time it is asked for. `buffer` is the document's (the view may show another for a while).
void AttachListFind(GtkTextView* view, GtkTextBuffer* buffer);

// The text with every letter in lower case, character for character, so that offsets in
// characters stay those of the text.
std::string FoldCase(std::string_view utf8);
// The character offsets of every occurrence of `needle` in `haystack` (both folded).
std::vector<int> FindAll(std::string_view haystack, std::string_view needle);

}  // namespace toolkit::gtk
