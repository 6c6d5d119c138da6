// The rich-edit control's colours kept readable on the theme's background: links take the
// theme's link colour, and every colour the text draws (links, colours of the document's own
// formats) is moved toward white or black until it has a contrast of at least 4.5:1 with the
// view's background, in light and dark themes alike, and again when the theme changes.
// Internal to the rich-edit control.
#pragma once

#include <gtk/gtk.h>

namespace toolkit::gtk {

struct Rgb {
  double r, g, b;  // 0 to 1, sRGB
};

// WCAG 2's contrast ratio of two colours, 1 to 21.
double ContrastRatio(const Rgb& a, const Rgb& b);
// The colour nearest to `colour` on its way to white or black (whichever `background` allows
// more contrast with) whose contrast with `background` is at least `ratio`.
Rgb ReadableOn(const Rgb& colour, const Rgb& background, double ratio);

// Keeps the colours of the tags of `buffer` (the view's text) readable in the view; link and
// fieldLink take the theme's link colour.
void KeepColoursReadable(GtkTextView* view, GtkTextBuffer* buffer, GtkTextTag* link,
                         GtkTextTag* fieldLink);

}  // namespace toolkit::gtk
