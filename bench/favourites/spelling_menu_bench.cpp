// The favourites list's context menu over misspelt words, right-clicked with the pointer
// (XTest): how long from the press reaching the program to the menu shown (mapped), to its
// first drawing, and to its Spelling Suggestions holding suggestions; and, for a yardstick,
// the menu over a word spelt right (the view's own menu, without suggestions). The list has
// ENTRIES entries after a line of misspelt words; each word is clicked ROUNDS times. Prints
// one JSON object (medians and maxima).
//   favourites-spelling-menu [ENTRIES] [ROUNDS]   (needs a display: tests/session/run-in-session)
// bench/favourites/spelling_menu_table.py runs two builds of it side by side.
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/favourites/main_loop_timing.h"
#include "bench/richtext/favourites_fixture.h"
#include "favourites/Marcadores.h"
#include "richtext/rtf_writer.h"
#include "toolkit/application.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::MillisecondsSince;
using bench::PumpUntil;

const char* const kWords[] = {"Thiss",    "recieve",   "accomodation", "definately",
                              "seperate", "occurence", "wierd",        "acheive"};

GtkTextView* TextView() {
  return GTK_TEXT_VIEW(LauncherFrm->RichEditURL1->TextWidget());
}

GtkTextIter IterAt(int offset) {
  GtkTextIter iter;
  gtk_text_buffer_get_iter_at_offset(gtk_text_view_get_buffer(TextView()), &iter, offset);
  return iter;
}

// gspell's mark: an underline of the theme's error colour (the list's own have none).
bool IsMarkedMisspelt(int offset) {
  GtkTextIter iter = IterAt(offset);
  GSList* tags = gtk_text_iter_get_tags(&iter);
  bool marked = false;
  for (GSList* item = tags; item; item = item->next) {
    PangoUnderline underline = PANGO_UNDERLINE_NONE;
    gboolean colourSet = FALSE;
    g_object_get(item->data, "underline", &underline, "underline-rgba-set", &colourSet, nullptr);
    marked = marked || underline == PANGO_UNDERLINE_ERROR ||
             (underline != PANGO_UNDERLINE_NONE && colourSet);
  }
  g_slist_free(tags);
  return marked;
}

// The middle of the character at `offset`, in the view's text window.
void PointAt(int offset, int& x, int& y) {
  GtkTextIter iter = IterAt(offset);
  GdkRectangle box;
  gtk_text_view_get_iter_location(TextView(), &iter, &box);
  gtk_text_view_buffer_to_window_coords(TextView(), GTK_TEXT_WINDOW_TEXT, box.x + box.width / 2,
                                        box.y + box.height / 2, &x, &y);
}

GtkWidget* EntryLabelled(GtkWidget* menu, const char* label) {
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  GtkWidget* found = nullptr;
  for (GList* item = children; item && !found; item = item->next) {
    const gchar* text =
        GTK_IS_MENU_ITEM(item->data) ? gtk_menu_item_get_label(GTK_MENU_ITEM(item->data)) : nullptr;
    if (text && std::string(text) == label) found = GTK_WIDGET(item->data);
  }
  g_list_free(children);
  return found;
}

// A suggestion is an entry whose label is marked up (the word in bold).
bool HasSuggestions(GtkWidget* menu) {
  if (!menu) return false;
  GtkWidget* entry = EntryLabelled(menu, "_Spelling Suggestions…");
  GtkWidget* words = entry ? gtk_menu_item_get_submenu(GTK_MENU_ITEM(entry)) : nullptr;
  if (!words) return false;
  GList* children = gtk_container_get_children(GTK_CONTAINER(words));
  bool found = false;
  for (GList* item = children; item && !found; item = item->next) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(item->data));
    found = child && GTK_IS_LABEL(child) && gtk_label_get_use_markup(GTK_LABEL(child));
  }
  g_list_free(children);
  return found;
}

struct Menu {
  GtkWidget* widget = nullptr;
  std::optional<Clock::time_point> mapped;
  bool drawn = false;
};

void OnPopulated(GtkTextView*, GtkWidget* popup, Menu* menu) {
  menu->widget = popup;
  g_signal_connect_after(popup, "map",
                         G_CALLBACK(+[](GtkWidget*, Menu* shown) { shown->mapped = Clock::now(); }),
                         menu);
  g_signal_connect_after(popup, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, Menu* shown) {
                           shown->drawn = true;
                           return FALSE;
                         }),
                         menu);
}

// When the right button's press reached the program, before any handler saw it.
Clock::time_point pressed;

void NoteEvent(GdkEvent* event, gpointer) {
  if (event->type == GDK_BUTTON_PRESS && event->button.button == GDK_BUTTON_SECONDARY)
    pressed = Clock::now();
  gtk_main_do_event(event);
}

// The right button, as the pointer device gives it, at the middle of character `offset`.
void PressRight(int offset, bool down) {
  int x, y, left, top;
  PointAt(offset, x, y);
  gdk_window_get_origin(gtk_text_view_get_window(TextView(), GTK_TEXT_WINDOW_TEXT), &left, &top);
  Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  XTestFakeMotionEvent(display, -1, left + x, top + y, 0);
  XTestFakeButtonEvent(display, 3, down ? True : False, 0);
  XFlush(display);
}

struct Click {
  double shownMs, drawnMs, suggestionsMs;
};

Click RightClick(int offset, bool misspelt) {
  Menu menu;
  const gulong handler =
      g_signal_connect_after(TextView(), "populate-popup", G_CALLBACK(OnPopulated), &menu);
  PressRight(offset, true);
  PumpUntil([&] { return menu.drawn; });
  const double drawnMs = MillisecondsSince(pressed);
  const double shownMs = menu.mapped ? bench::MillisecondsBetween(pressed, *menu.mapped) : -1;
  if (misspelt) PumpUntil([&] { return HasSuggestions(menu.widget); });
  const double suggestionsMs = MillisecondsSince(pressed);
  g_signal_handler_disconnect(TextView(), handler);
  gtk_menu_shell_cancel(GTK_MENU_SHELL(menu.widget));
  PressRight(offset, false);
  const auto closed = Clock::now();
  PumpUntil([&] { return MillisecondsSince(closed) > 100; });
  return {shownMs, drawnMs, suggestionsMs};
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t entries = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 10000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  richtext::Document list = MakeFavourites(entries);
  std::string line;
  std::vector<int> offsets;
  for (const char* word : kWords) {
    if (!line.empty()) line += ' ';
    offsets.push_back(static_cast<int>(line.size()) + 2);  // inside the word (all ASCII)
    line += word;
  }
  const int rightWord = static_cast<int>(line.size()) + 3;  // a word spelt right
  line += " right";
  list.paragraphs.insert(list.paragraphs.begin(), {{{line, richtext::CharFormat()}}});
  std::ofstream(FavouritesPath(), std::ios::binary | std::ios::trunc) << richtext::WriteRtf(list);

  toolkit::Application->Initialize();
  gdk_event_handler_set(NoteEvent, nullptr, nullptr);
  toolkit::Application->CreateForm(LauncherFrm);
  LauncherFrm->Show();
  PumpUntil([&] {
    return std::all_of(offsets.begin(), offsets.end(), [](int at) { return IsMarkedMisspelt(at); });
  });
  std::vector<double> shown, drawn, suggestions, plainShown, plainDrawn;
  for (int round = 0; round < rounds; ++round) {
    for (const int offset : offsets) {
      const Click click = RightClick(offset, true);
      shown.push_back(click.shownMs);
      drawn.push_back(click.drawnMs);
      suggestions.push_back(click.suggestionsMs);
    }
    const Click plain = RightClick(rightWord, false);
    plainShown.push_back(plain.shownMs);
    plainDrawn.push_back(plain.drawnMs);
  }
  auto most = [](const std::vector<double>& values) {
    return *std::max_element(values.begin(), values.end());
  };
  std::printf(
      "{\"entries\": %zu, \"clicks\": %zu, \"shown_ms\": %.2f, \"shown_max_ms\": %.2f, "
      "\"drawn_ms\": %.2f, \"drawn_max_ms\": %.2f, \"suggestions_ms\": %.2f, "
      "\"suggestions_max_ms\": %.2f, \"plain_shown_ms\": %.2f, \"plain_shown_max_ms\": %.2f, "
      "\"plain_drawn_ms\": %.2f, \"plain_drawn_max_ms\": %.2f}\n",
      entries, shown.size(), Median(shown), most(shown), Median(drawn), most(drawn),
      Median(suggestions), most(suggestions), Median(plainShown), most(plainShown),
      Median(plainDrawn), most(plainDrawn));
  std::fflush(stdout);
  std::filesystem::remove(FavouritesPath());
  std::_Exit(0);
}
