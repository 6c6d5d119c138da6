// The list's colours on the theme's background: the contrast arithmetic, and the document's
// own colours and the links in a real view, in the light and the dark Adwaita.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "toolkit/gtk/rich_edit/rich_edit_colours.h"

namespace {

using toolkit::gtk::ContrastRatio;
using toolkit::gtk::ReadableOn;
using toolkit::gtk::Rgb;

Rgb Hex(unsigned value) {
  return {((value >> 16) & 255) / 255.0, ((value >> 8) & 255) / 255.0, (value & 255) / 255.0};
}

TEST(ListColours, ContrastIsWcagsRatio) {
  EXPECT_NEAR(ContrastRatio(Hex(0x000000), Hex(0xFFFFFF)), 21.0, 1e-9);
  EXPECT_NEAR(ContrastRatio(Hex(0x777777), Hex(0x777777)), 1.0, 1e-9);
  EXPECT_NEAR(ContrastRatio(Hex(0x0000FF), Hex(0x2D2D2D)), 1.6, 0.05);  // links in the dark
  EXPECT_NEAR(ContrastRatio(Hex(0x0000FF), Hex(0xFFFFFF)), 8.6, 0.05);
}

TEST(ListColours, AColourTooFaintIsMovedJustFarEnoughAndAReadableOneKept) {
  struct {
    unsigned colour, background;
  } const cases[] = {
      {0x0000FF, 0x2D2D2D},                        // blue on dark grey: toward white
      {0x000000, 0x2D2D2D},                        // black text of a document on a dark theme
      {0x800000, 0x353535}, {0xFFFF00, 0xFFFFFF},  // yellow on white: toward black
      {0x3584E4, 0xFFFFFF}, {0x808080, 0x808080},  // the background's own colour
      {0x0000FF, 0xFFFFFF},                        // already readable
      {0xFFFFFF, 0x000000},
  };
  for (auto& c : cases) {
    Rgb colour = Hex(c.colour), background = Hex(c.background);
    Rgb shown = ReadableOn(colour, background, 4.6);
    SCOPED_TRACE(testing::Message() << std::hex << c.colour << " on " << c.background);
    EXPECT_GE(ContrastRatio(shown, background), 4.5);
    if (ContrastRatio(colour, background) >= 4.6) {
      EXPECT_EQ(shown.r, colour.r);
      EXPECT_EQ(shown.b, colour.b);
    } else {
      EXPECT_LT(ContrastRatio(shown, background), 4.7) << "no further than needed";
    }
  }
}

// A view showing a tag of the document's own colour and a link, in the theme given.
struct ViewColours {
  Rgb own, link, base;
};

ViewColours ColoursInTheme(bool dark) {
  g_object_set(gtk_settings_get_default(), "gtk-theme-name", "Adwaita",
               "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
  GtkWidget* window = gtk_offscreen_window_new();
  GtkWidget* view = gtk_text_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
  GtkTextTag* link = gtk_text_buffer_create_tag(buffer, nullptr, "foreground", "#0000FF", nullptr);
  GtkTextTag* fieldLink =
      gtk_text_buffer_create_tag(buffer, nullptr, "foreground", "#0000FF", nullptr);
  toolkit::gtk::KeepColoursReadable(GTK_TEXT_VIEW(view), buffer, link, fieldLink);
  // A format the document brings after the view was made.
  GtkTextTag* own = gtk_text_buffer_create_tag(buffer, nullptr, "foreground", "#000000", nullptr);
  gtk_widget_show_all(window);
  while (gtk_events_pending()) gtk_main_iteration();
  auto colourOf = [](GtkTextTag* tag) {
    GdkRGBA* rgba = nullptr;
    g_object_get(tag, "foreground-rgba", &rgba, nullptr);
    Rgb result{rgba->red, rgba->green, rgba->blue};
    gdk_rgba_free(rgba);
    return result;
  };
  GdkRGBA base;
  EXPECT_TRUE(gtk_style_context_lookup_color(gtk_widget_get_style_context(view), "theme_base_color",
                                             &base));
  ViewColours colours{colourOf(own), colourOf(link), {base.red, base.green, base.blue}};
  gtk_widget_destroy(window);
  return colours;
}

TEST(ListColours, TheDocumentsColoursAndTheLinksStayReadableInLightAndDarkAdwaita) {
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    ViewColours colours = ColoursInTheme(dark);
    EXPECT_EQ(ContrastRatio(colours.base, Hex(0x000000)) < 5, dark) << "the theme's base";
    EXPECT_GE(ContrastRatio(colours.own, colours.base), 4.5);
    EXPECT_GE(ContrastRatio(colours.link, colours.base), 4.5);
    EXPECT_GT(colours.link.b, colours.link.r) << "the theme's link colour is a blue";
  }
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", FALSE, nullptr);
}

}  // namespace
