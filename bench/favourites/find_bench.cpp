// Find in the favourites list of ENTRIES entries, shown in its window, as a person types into
// the find bar: the copy of the text the first search takes (once per showing of the bar and
// after edits), how long each key holds the UI thread, and how long from each key to its
// count. Prints one JSON object (medians over the keys typed).
//   favourites-find ENTRIES      (needs a display: tests/session/run-in-session)
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

template <class Widget>
Widget* FindWidget(GtkWidget* root, GType type) {
  if (G_TYPE_CHECK_INSTANCE_TYPE(root, type)) return reinterpret_cast<Widget*>(root);
  if (!GTK_IS_CONTAINER(root)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(root));
  Widget* found = nullptr;
  for (GList* c = children; c && !found; c = c->next)
    found = FindWidget<Widget>(GTK_WIDGET(c->data), type);
  g_list_free(children);
  return found;
}

// The count label: the label beside the find bar's entry.
GtkLabel* CountLabel(GtkWidget* entry) {
  return FindWidget<GtkLabel>(gtk_widget_get_parent(entry), GTK_TYPE_LABEL);
}

struct Key {
  double uiMs, countMs;
};

// Types `text` into the entry (the whole text at once, as a key adds to it) and waits for
// its count.
Key Type(GtkEntry* entry, GtkLabel* count, const std::string& text) {
  gtk_label_set_text(count, "");
  const auto start = Clock::now();
  gtk_entry_set_text(entry, text.c_str());
  const double ui = MillisecondsSince(start);
  PumpUntil([count] { return *gtk_label_get_text(count) != '\0'; });
  return {ui, MillisecondsSince(start)};
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t entries = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
  std::ofstream(FavouritesPath(), std::ios::binary | std::ios::trunc)
      << richtext::WriteRtf(MakeFavourites(entries));
  toolkit::Application->Initialize();
  toolkit::Application->CreateForm(LauncherFrm);
  LauncherFrm->Show();
  auto* view = static_cast<GtkWidget*>(LauncherFrm->RichEditURL1->TextWidget());
  PumpUntil([] { return !g_main_context_pending(nullptr); });
  gtk_widget_grab_focus(view);

  auto start = Clock::now();
  GdkEvent* ctrlF = gdk_event_new(GDK_KEY_PRESS);  // Ctrl+F: the bar, empty
  ctrlF->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(view)));
  ctrlF->key.keyval = GDK_KEY_f;
  ctrlF->key.state = GDK_CONTROL_MASK;
  gboolean handled = FALSE;
  g_signal_emit_by_name(view, "key-press-event", ctrlF, &handled);
  gdk_event_free(ctrlF);
  const double showMs = MillisecondsSince(start);
  auto* entry = FindWidget<GtkEntry>(gtk_widget_get_toplevel(view), GTK_TYPE_SEARCH_ENTRY);
  GtkLabel* count = CountLabel(GTK_WIDGET(entry));
  // The first key copies the list's text; the others search the copy.
  const Key first = Type(entry, count, "p");
  std::vector<double> ui, counted;
  for (const char* text : {"pa", "pag", "pagi", "pagin", "pagina", "c", "ca", "caf", "café", "xq",
                           "xqz", "2026", "ww", "www", "www.", "https"}) {
    const Key key = Type(entry, count, text);
    ui.push_back(key.uiMs);
    counted.push_back(key.countMs);
  }
  std::printf(
      "{\"entries\": %zu, \"show_bar_ms\": %.1f, \"first_key_ui_ms\": %.1f, "
      "\"first_key_count_ms\": %.1f, \"key_ui_ms\": %.2f, \"key_count_ms\": %.1f, "
      "\"key_count_max_ms\": %.1f}\n",
      entries, showMs, first.uiMs, first.countMs, Median(ui), Median(counted),
      *std::max_element(counted.begin(), counted.end()));
  std::fflush(stdout);
  std::filesystem::remove(FavouritesPath());
  std::_Exit(0);
}
