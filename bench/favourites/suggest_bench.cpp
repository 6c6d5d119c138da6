// The address box's suggestions over a favourites list of ENTRIES entries, as a person types
// into the box after the list changed: how long each key's call holds the UI thread, the
// longest the main loop is held until its suggestions come, and how long they take to come
// (the first key after the change waits for the list to be read and the index made; the
// others are answered from it), and a key after an Add that only the added entry answers.
// Prints one JSON object (medians over the later keys, and each key's time to its answer).
//   favourites-suggest ENTRIES      (needs a display: tests/session/run-in-session)
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/favourites/main_loop_timing.h"
#include "bench/favourites/shown_list.h"
#include "favourites/Marcadores.h"
#include "favourites/favourite_entry.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::MillisecondsSince;
using bench::PumpUntil;

struct Key {
  double uiMs, answerMs, stallMs;
  std::size_t rows;
};

// Asks for `typed` as the address box does, and runs the main loop without blocking (so that a
// turn's time is the work it did) until the answer comes back to this thread.
Key Ask(const std::string& typed) {
  auto answer = std::make_shared<std::optional<std::size_t>>();
  const auto start = Clock::now();
  LauncherFrm->Suggestions(typed, [answer](std::vector<toolkit::TEditSuggestion> rows) {
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* done =
              static_cast<std::pair<std::shared_ptr<std::optional<std::size_t>>, std::size_t>*>(
                  data);
          *done->first = done->second;
          delete done;
          return G_SOURCE_REMOVE;
        },
        new std::pair(answer, rows.size()), nullptr);
  });
  const double ui = MillisecondsSince(start);
  double stall = ui;
  while (!answer->has_value() && MillisecondsSince(start) < 120000) {
    const auto turn = Clock::now();
    if (!g_main_context_iteration(nullptr, FALSE))
      g_usleep(100);
    else
      stall = std::max(stall, MillisecondsSince(turn));
  }
  return {ui, MillisecondsSince(start), stall, answer->value_or(0)};
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t entries = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
  bench::ShowList(entries);
  LauncherFrm->Close();  // the address box is typed into with the window closed
  PumpUntil([] { return !g_main_context_pending(nullptr); });
  LauncherFrm->ListMayHaveChanged();
  const Key first = Ask("exam");
  std::vector<double> ui, answered, stalls{first.stallMs};
  std::string each;  // every key's time to its answer, by what was typed
  for (const char* typed : {"examp", "example", "news", "news 42", "item-99999", "müller",
                            "muller sohne", "日本語", "github build", "nowhere", "ample", "e",
                            "ews", "https://www.example.com/news/9", "page", "html"}) {
    const Key key = Ask(typed);
    ui.push_back(key.uiMs);
    answered.push_back(key.answerMs);
    stalls.push_back(key.stallMs);
    char time[160];
    std::snprintf(time, sizeof time, "%s\"%s\": %.1f", each.empty() ? "" : ", ", typed,
                  key.answerMs);
    each += time;
  }
  // An Add, then a key that only the added entry answers.
  LauncherFrm->AddEntry(
      FavouriteEntry("1/1/2025", "Zanzibar spice tour", "https://zanzibar.test/"));
  const Key added = Ask("zanzibar");
  std::printf(
      "{\"entries\": %zu, \"first_key_ui_ms\": %.2f, \"first_key_answer_ms\": %.1f, "
      "\"first_key_rows\": %zu, \"key_ui_ms\": %.3f, \"key_answer_ms\": %.1f, "
      "\"key_answer_max_ms\": %.1f, \"stall_max_ms\": %.1f, \"added_answer_ms\": %.1f, "
      "\"added_rows\": %zu, \"keys_answer_ms\": {%s}}\n",
      entries, first.uiMs, first.answerMs, first.rows, Median(ui), Median(answered),
      *std::max_element(answered.begin(), answered.end()),
      *std::max_element(stalls.begin(), stalls.end()), added.answerMs, added.rows, each.c_str());
  std::fflush(stdout);
  std::filesystem::remove(FavouritesPath());
  std::_Exit(0);
}
