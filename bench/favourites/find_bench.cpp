// Find in the favourites list of ENTRIES entries, shown in its window, as a person types into
// the find bar: Ctrl+F, how long each key holds the UI thread, how long from each key to its
// count (the first one waits for the copy of the text), the longest the UI thread is held
// until a count comes, and the same for an edit of the list while the bar shows (the text is
// copied again). Prints one JSON object (medians over the keys typed).
//   favourites-find ENTRIES      (needs a display: tests/session/run-in-session)
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/favourites/main_loop_timing.h"
#include "bench/favourites/shown_list.h"
#include "favourites/Marcadores.h"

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
  double stallMs;  // the longest the main loop was held meanwhile, the key's own work included
};

// Runs the main loop until the count label says something; the times since `start`. The loop
// does not block, so that a turn's time is the work it did, not the wait for something to do.
Key WaitForCount(GtkLabel* count, Clock::time_point start, double uiMs) {
  double stall = uiMs;
  while (*gtk_label_get_text(count) == '\0' && MillisecondsSince(start) < 120000) {
    const auto turn = Clock::now();
    if (!g_main_context_iteration(nullptr, FALSE))
      g_usleep(100);
    else
      stall = std::max(stall, MillisecondsSince(turn));
  }
  return {uiMs, MillisecondsSince(start), stall};
}

// Types `text` into the entry (the whole text at once, as a key adds to it) and waits for
// its count.
Key Type(GtkEntry* entry, GtkLabel* count, const std::string& text) {
  gtk_label_set_text(count, "");
  const auto start = Clock::now();
  gtk_entry_set_text(entry, text.c_str());
  return WaitForCount(count, start, MillisecondsSince(start));
}

// Types a word at the list's start, as a person does with the bar shown, and waits for the
// count made again.
Key EditList(GtkTextView* view, GtkLabel* count) {
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(view);
  GtkTextIter start;
  gtk_text_buffer_get_start_iter(buffer, &start);
  gtk_text_buffer_place_cursor(buffer, &start);
  gtk_label_set_text(count, "");
  const auto begin = Clock::now();
  g_signal_emit_by_name(view, "insert-at-cursor", "Edited ");
  return WaitForCount(count, begin, MillisecondsSince(begin));
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t entries = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
  GtkWidget* view = bench::ShowList(entries);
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
  // The first key waits for the copy of the list's text; the others search the copy.
  const Key first = Type(entry, count, "p");
  std::vector<double> ui, counted;
  double stall = first.stallMs;
  for (const char* text : {"pa", "pag", "pagi", "pagin", "pagina", "c", "ca", "caf", "café", "xq",
                           "xqz", "2026", "ww", "www", "www.", "https"}) {
    const Key key = Type(entry, count, text);
    ui.push_back(key.uiMs);
    counted.push_back(key.countMs);
    stall = std::max(stall, key.stallMs);
  }
  const Key edit = EditList(GTK_TEXT_VIEW(view), count);
  std::printf(
      "{\"entries\": %zu, \"show_bar_ms\": %.1f, \"first_key_ui_ms\": %.1f, "
      "\"first_key_count_ms\": %.1f, \"key_ui_ms\": %.2f, \"key_count_ms\": %.1f, "
      "\"key_count_max_ms\": %.1f, \"key_stall_max_ms\": %.1f, \"edit_count_ms\": %.1f, "
      "\"edit_stall_ms\": %.1f}\n",
      entries, showMs, first.uiMs, first.countMs, Median(ui), Median(counted),
      *std::max_element(counted.begin(), counted.end()), stall, edit.countMs, edit.stallMs);
  std::fflush(stdout);
  std::filesystem::remove(FavouritesPath());
  std::_Exit(0);
}
