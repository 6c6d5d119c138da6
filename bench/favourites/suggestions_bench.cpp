// The address box's suggestions over a list of 1,000,000 entries: the index made after a
// change, the end of the program while it is made, and each key's search for texts with many,
// few and no matches.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "favourites/suggestions.h"

namespace {

constexpr int kEntries = 1'000'000;
const char* const kWords[] = {"Holiday", "Café", "Recipes", "News", "Weather", "Música", "Maps"};

std::vector<Suggestion> List() {
  std::vector<Suggestion> list;
  list.reserve(kEntries);
  for (int i = 0; i < kEntries; ++i) {
    const std::string n = std::to_string(i);
    list.push_back({std::string(kWords[i % 7]) + " page " + n + " of " + kWords[(i / 7) % 7],
                    "https://site-" + n + ".example/path/" + kWords[i % 5]});
  }
  return list;
}

const SuggestionIndex& Index() {
  static const SuggestionIndex index(List());
  return index;
}

void BM_MakeIndex(benchmark::State& state) {
  const std::vector<Suggestion> list = List();
  for (auto _ : state) benchmark::DoNotOptimize(SuggestionIndex(list));
}
BENCHMARK(BM_MakeIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

// How long the end of the program waits for an index being made.
void BM_EndWhileMakingIndex(benchmark::State& state) {
  const auto list = std::make_shared<const std::vector<Suggestion>>(List());
  for (auto _ : state) {
    state.PauseTiming();
    auto search = std::make_unique<SuggestionSearch>();
    std::atomic<bool> read = false;
    search->Rebuild([list, &read] {
      std::vector<Suggestion> copy = *list;
      read = true;
      return copy;
    });
    while (!read) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // into the index's making
    state.ResumeTiming();
    search.reset();
  }
}
BENCHMARK(BM_EndWhileMakingIndex)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Suggest(benchmark::State& state, const char* typed) {
  const SuggestionIndex& index = Index();
  for (auto _ : state) benchmark::DoNotOptimize(index.Suggest(typed));
}
BENCHMARK_CAPTURE(BM_Suggest, one_letter, "h")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Suggest, title_words, "musica maps")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Suggest, address_start, "site-99999")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Suggest, late_entry, "page 999999")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Suggest, one_word, "musica")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Suggest, no_match, "nowhere")->Unit(benchmark::kMillisecond);
// In every address, at no address's start and in no title: every entry is looked at.
BENCHMARK_CAPTURE(BM_Suggest, in_every_address, "path")->Unit(benchmark::kMillisecond);
// In every title, at no word's start.
BENCHMARK_CAPTURE(BM_Suggest, in_every_title, "age")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Suggest, with_scheme, "https://site-5")->Unit(benchmark::kMillisecond);
// One word everywhere, the other nowhere.
BENCHMARK_CAPTURE(BM_Suggest, words_one_missing, "page nowhere")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Suggest, words_apart, "holiday weather 99")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
