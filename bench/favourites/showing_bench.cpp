// One favourites list of ENTRIES entries through the favourites window, as the program meets
// it: creation (read and parse), the memory it adds, the first and a later showing of the
// window, the longest stall of the UI thread while the list shows and is scrolled through
// (spell checking included: when it starts after the showing, and the longest stall it worked
// in; Ignore All on a word), Add, and the shutdown write. Prints one JSON object.
//   favourites-showing ENTRIES [REPEATS]     (needs a display: tests/session/run-in-session)
//   favourites-showing --write ENTRIES FILE  writes the list of ENTRIES entries to FILE
#include <gspell/gspell.h>
#include <gtk/gtk.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bench/favourites/main_loop_timing.h"
#include "bench/favourites/shown_list.h"
#include "bench/richtext/favourites_fixture.h"
#include "browser/Unit1.h"
#include "favourites/Marcadores.h"
#include "richtext/rtf_writer.h"
#include "toolkit/application.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::MillisecondsSince;
using bench::PumpUntil;
using bench::ShowAndDraw;

// The process's resident memory in MiB.
double RssMiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

void PumpPending() {
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
}

// The spell checker's work, seen from outside: it takes its underline off every range it
// checks and puts it on the words it finds misspelt, in any text buffer.
struct SpellWatch {
  bool worked = false;  // since the watch last looked
  std::optional<Clock::time_point> firstWork;
  SpellWatch() {
    for (const char* signal : {"apply-tag", "remove-tag"})
      g_signal_add_emission_hook(g_signal_lookup(signal, GTK_TYPE_TEXT_BUFFER), 0, OnTag, this,
                                 nullptr);
  }
  static gboolean OnTag(GSignalInvocationHint*, guint, const GValue* values, gpointer data) {
    auto* watch = static_cast<SpellWatch*>(data);
    if (watch->IsSpellMark(GTK_TEXT_TAG(g_value_get_object(&values[1])))) {
      watch->worked = true;
      if (!watch->firstWork) watch->firstWork = Clock::now();
    }
    return TRUE;
  }
  // Asked once a tag: every tag the list is built with passes here.
  bool IsSpellMark(GtkTextTag* tag) {
    auto [known, added] = spellMark.try_emplace(tag, false);
    if (added) {  // an underline of the theme's error colour; the list's own have none
      PangoUnderline underline = PANGO_UNDERLINE_NONE;
      gboolean colourSet = FALSE;
      g_object_get(tag, "underline", &underline, "underline-rgba-set", &colourSet, nullptr);
      known->second =
          underline == PANGO_UNDERLINE_ERROR || (underline != PANGO_UNDERLINE_NONE && colourSet);
    }
    return known->second;
  }
  std::unordered_map<GtkTextTag*, bool> spellMark;
};

// The longest time the main loop went without running a 1 ms timer, while it ran; and the
// longest of those in which the spell checker worked.
struct StallWatch {
  SpellWatch& spell;
  Clock::time_point last = Clock::now();
  double longestMs = 0;
  double longestSpellMs = 0;
  guint source = 0;
  void Start() {
    last = Clock::now();
    longestMs = longestSpellMs = 0;
    spell.worked = false;
    source = g_timeout_add_full(G_PRIORITY_HIGH, 1, Tick, this, nullptr);
  }
  double Stop() {
    g_source_remove(source);
    return longestMs;
  }
  static gboolean Tick(gpointer data) {
    auto* watch = static_cast<StallWatch*>(data);
    const double stall = MillisecondsSince(watch->last);
    watch->longestMs = std::max(watch->longestMs, stall);
    if (std::exchange(watch->spell.worked, false))
      watch->longestSpellMs = std::max(watch->longestSpellMs, stall);
    watch->last = Clock::now();
    return G_SOURCE_CONTINUE;
  }
};

GtkWidget* Window() {
  return static_cast<GtkWidget*>(LauncherFrm->NativeWidget());
}

// Only after the first showing: asking for the view builds its whole buffer at once.
GtkWidget* TextView() {
  return static_cast<GtkWidget*>(LauncherFrm->RichEditURL1->TextWidget());
}

// Scrolls through the whole list a page at a time, each page drawn before the next.
void ScrollThrough() {
  GtkAdjustment* adjustment = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(TextView()));
  for (int step = 0; step < 400; ++step) {
    double value = gtk_adjustment_get_value(adjustment);
    double top = gtk_adjustment_get_upper(adjustment) - gtk_adjustment_get_page_size(adjustment);
    if (value >= top) break;
    // Large strides so that a list of a million entries is crossed in a few hundred pages.
    double stride = std::max(gtk_adjustment_get_page_size(adjustment), top / 300);
    gtk_adjustment_set_value(adjustment, std::min(top, value + stride));
    auto start = Clock::now();
    PumpUntil([&] { return MillisecondsSince(start) > 20; });
  }
}

// What Ignore All on a misspelt word of the list costs the UI thread, in milliseconds.
double IgnoreAll() {
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(TextView()));
  GspellChecker* checker =
      gspell_text_buffer_get_spell_checker(gspell_text_buffer_get_from_gtk_text_buffer(buffer));
  if (!checker) return -1;
  auto start = Clock::now();
  gspell_checker_add_word_to_session(checker, "Noticias", -1);  // in the list's titles
  return MillisecondsSince(start);
}

void WriteList(std::size_t entries, const std::string& path) {
  std::string rtf = richtext::WriteRtf(MakeFavourites(entries));
  std::ofstream(path, std::ios::binary | std::ios::trunc) << rtf;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--write") {
    WriteList(std::strtoul(argv[2], nullptr, 10), argv[3]);
    return 0;
  }
  const std::size_t entries = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 10000;
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 5;
  if (entries > 0) WriteList(entries, FavouritesPath());
  // The list made for the file is given back: its freed pages would otherwise be counted in
  // the base and then hold the list loaded, unseen by the figures.
  ::malloc_trim(0);
  const double fileMiB =
      entries > 0 ? static_cast<double>(std::filesystem::file_size(FavouritesPath())) / 1048576.0
                  : 0;

  toolkit::Application->Initialize();
  const double rssBefore = RssMiB();
  auto start = Clock::now();
  toolkit::Application->CreateForm(LauncherFrm);
  const double createMs = MillisecondsSince(start);
  const double rssCreated = RssMiB();
  // What runs once the main loop is idle (a view built in slices, for instance).
  SpellWatch spell;
  StallWatch watch{spell};
  watch.Start();
  start = Clock::now();
  PumpUntil([&] { return MillisecondsSince(start) > 3000; });
  const double idleStallMs = watch.Stop();
  const double rssIdle = RssMiB();

  watch.Start();
  const auto showStart = Clock::now();
  const double firstShowMs = ShowAndDraw();
  start = Clock::now();
  PumpUntil([&] { return MillisecondsSince(start) > 2000; });  // spell checking settles
  ScrollThrough();
  const double showStallMs = watch.Stop();
  const double ignoreAllMs = IgnoreAll();
  const double spellStallMs = watch.longestSpellMs;
  const double spellReadyMs =
      spell.firstWork
          ? std::chrono::duration<double, std::milli>(*spell.firstWork - showStart).count()
          : -1;
  const double rssShown = RssMiB();
  std::vector<double> laterShows;
  for (int i = 0; i < repeats; ++i) {
    gtk_widget_hide(Window());
    PumpPending();
    laterShows.push_back(ShowAndDraw());
  }
  gtk_widget_hide(Window());
  PumpPending();

  // A second of the program's life between one Add and the next (a user's are further apart),
  // and before the shutdown write.
  auto pause = [] {
    bool over = false;
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, 1000,
        +[](gpointer flag) -> gboolean {
          *static_cast<bool*>(flag) = true;
          return G_SOURCE_REMOVE;
        },
        &over, nullptr);
    PumpUntil([&] { return over; });
  };
  std::vector<double> adds, saves;
  for (int i = 0; i < repeats; ++i) {
    pause();
    start = Clock::now();
    LauncherFrm->AddEntry(
        FavouriteEntry("18/12/2026", "Start Page", "http://127.0.0.1:47831/start.html"));
    adds.push_back(MillisecondsSince(start));
  }
  for (int i = 0; i < repeats; ++i) {
    pause();
    start = Clock::now();
    LauncherFrm->SaveList();  // what the destroy handler does at shutdown
    saves.push_back(MillisecondsSince(start));
  }

  std::printf(
      "{\"entries\": %zu, \"file_mib\": %.1f, \"create_ms\": %.1f, \"idle_stall_ms\": %.1f, "
      "\"first_show_ms\": %.1f, \"later_show_ms\": %.1f, \"show_stall_ms\": %.1f, "
      "\"spell_ready_ms\": %.1f, \"spell_stall_ms\": %.1f, \"ignore_all_ms\": %.1f, "
      "\"add_ms\": %.1f, \"shutdown_write_ms\": %.1f, \"rss_created_mib\": %.1f, "
      "\"rss_idle_mib\": %.1f, \"rss_shown_mib\": %.1f, \"rss_base_mib\": %.1f}\n",
      entries, fileMiB, createMs, idleStallMs, firstShowMs, Median(laterShows), showStallMs,
      spellReadyMs, spellStallMs, ignoreAllMs, Median(adds), Median(saves), rssCreated - rssBefore,
      rssIdle - rssBefore, rssShown - rssBefore, rssBefore);
  std::fflush(stdout);
  std::filesystem::remove(FavouritesPath());
  std::_Exit(0);  // the list's own write at exit is measured above
}
