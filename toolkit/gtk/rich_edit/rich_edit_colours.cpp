#include "toolkit/gtk/rich_edit/rich_edit_colours.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace toolkit::gtk {

namespace {

// WCAG's threshold for text, with a margin for the rounding of the colour to 8 bits.
constexpr double kReadable = 4.6;
// The colour a tag was given (by the document or as a link), which adjustments start from.
constexpr char kOwnColour[] = "tamlo-own-colour";

double Linear(double channel) {
  return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double Luminance(const Rgb& c) {
  return 0.2126 * Linear(c.r) + 0.7152 * Linear(c.g) + 0.0722 * Linear(c.b);
}

Rgb Mix(const Rgb& a, const Rgb& b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb ToRgb(const GdkRGBA& c) {
  return {c.red, c.green, c.blue};
}

struct ColourWatch {
  GtkTextView* view;
  GtkTextTagTable* table;
  GtkTextTag* link;
  GtkTextTag* fieldLink;
  ~ColourWatch() {
    g_signal_handlers_disconnect_by_data(table, this);
    g_object_unref(table);
  }
};

Rgb ThemeColour(GtkStyleContext* context, const char* name, Rgb fallback) {
  GdkRGBA rgba;
  return gtk_style_context_lookup_color(context, name, &rgba) ? ToRgb(rgba) : fallback;
}

// The theme's colour for links: what it gives any node in the link state.
Rgb ThemeLinkColour(GtkWidget* view) {
  GtkStyleContext* context = gtk_widget_get_style_context(view);
  gtk_style_context_save(context);
  gtk_style_context_set_state(context, GTK_STATE_FLAG_LINK);
  GdkRGBA rgba;
  gtk_style_context_get_color(context, GTK_STATE_FLAG_LINK, &rgba);
  gtk_style_context_restore(context);
  return ToRgb(rgba);
}

void SetReadable(GtkTextTag* tag, const Rgb& own, const Rgb& background) {
  Rgb shown = ReadableOn(own, background, kReadable);
  GdkRGBA rgba{shown.r, shown.g, shown.b, 1.0};
  g_object_set(tag, "foreground-rgba", &rgba, nullptr);
}

// A tag with a colour of its own keeps that colour in its data, the shown one adjusted.
void AdjustTag(GtkTextTag* tag, const Rgb& background) {
  auto* own = static_cast<Rgb*>(g_object_get_data(G_OBJECT(tag), kOwnColour));
  if (!own) {
    gboolean set = FALSE;
    g_object_get(tag, "foreground-set", &set, nullptr);
    if (!set) return;
    GdkRGBA* rgba = nullptr;
    g_object_get(tag, "foreground-rgba", &rgba, nullptr);
    if (!rgba) return;
    own = new Rgb(ToRgb(*rgba));
    gdk_rgba_free(rgba);
    g_object_set_data_full(G_OBJECT(tag), kOwnColour, own,
                           [](gpointer data) { delete static_cast<Rgb*>(data); });
  }
  SetReadable(tag, *own, background);
}

Rgb Background(GtkWidget* view) {
  return ThemeColour(gtk_widget_get_style_context(view), "theme_base_color", {1, 1, 1});
}

void AdjustAll(ColourWatch* watch) {
  GtkWidget* view = GTK_WIDGET(watch->view);
  Rgb background = Background(view);
  Rgb link = ThemeLinkColour(view);
  for (GtkTextTag* tag : {watch->link, watch->fieldLink}) {
    g_object_set_data_full(G_OBJECT(tag), kOwnColour, new Rgb(link),
                           [](gpointer data) { delete static_cast<Rgb*>(data); });
  }
  gtk_text_tag_table_foreach(
      watch->table,
      [](GtkTextTag* tag, gpointer data) { AdjustTag(tag, *static_cast<Rgb*>(data)); },
      &background);
}

}  // namespace

double ContrastRatio(const Rgb& a, const Rgb& b) {
  double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Rgb ReadableOn(const Rgb& colour, const Rgb& background, double ratio) {
  if (ContrastRatio(colour, background) >= ratio) return colour;
  const Rgb white{1, 1, 1}, black{0, 0, 0};
  const Rgb& target =
      ContrastRatio(white, background) >= ContrastRatio(black, background) ? white : black;
  double low = 0, high = 1;
  for (int step = 0; step < 20; ++step) {
    double middle = (low + high) / 2;
    (ContrastRatio(Mix(colour, target, middle), background) >= ratio ? high : low) = middle;
  }
  return Mix(colour, target, high);
}

void KeepColoursReadable(GtkTextView* view, GtkTextBuffer* buffer, GtkTextTag* link,
                         GtkTextTag* fieldLink) {
  GtkTextTagTable* table = gtk_text_buffer_get_tag_table(buffer);
  // Held: the view may outlive the buffer, and its style changes as it goes.
  auto* watch = new ColourWatch{view, GTK_TEXT_TAG_TABLE(g_object_ref(table)), link, fieldLink};
  g_object_set_data_full(G_OBJECT(view), "tamlo-colour-watch", watch,
                         [](gpointer data) { delete static_cast<ColourWatch*>(data); });
  // The theme is known once the view is on a screen, and may change later.
  g_signal_connect_swapped(view, "style-updated", G_CALLBACK(AdjustAll), watch);
  // The document's formats come as it is read.
  g_signal_connect(table, "tag-added",
                   G_CALLBACK(+[](GtkTextTagTable*, GtkTextTag* tag, ColourWatch* self) {
                     AdjustTag(tag, Background(GTK_WIDGET(self->view)));
                   }),
                   watch);
  AdjustAll(watch);
}

}  // namespace toolkit::gtk
