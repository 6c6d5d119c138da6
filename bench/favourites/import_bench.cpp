// Importing a bookmark file into the favourites list shown in its window, end to end: read
// the file, turn its bookmarks into entries, append them (one undo step), write the list and
// read it back into the control. Needs a display:
//   tests/session/run-in-session build/ci/bench/favourites/favourites_import_bench
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <fstream>

#include "bookmarks/bookmark_file.h"
#include "favourites/Marcadores.h"
#include "favourites/favourite_entry.h"
#include "toolkit/application.h"

namespace {

const std::filesystem::path kBookmarks =
    std::filesystem::temp_directory_path() / "tamlo-import-bench.html";

// A bookmark file of `count` bookmarks in folders of 100, as a browser exports a long list.
void WriteBookmarks(int count) {
  std::vector<bookmarks::Bookmark> list;
  for (int i = 0; i < count; ++i)
    list.push_back({"Página número " + std::to_string(i) + " – café & té",
                    "https://site" + std::to_string(i % 997) +
                        ".example/page?id=" + std::to_string(i) + "&x=1",
                    1700000000 + i,
                    {"Bookmarks bar", "Folder " + std::to_string(i / 100)}});
  std::ofstream(kBookmarks, std::ios::binary) << bookmarks::WriteBookmarkFile(list);
}

void WriteList(int entries) {
  std::ofstream file(FavouritesPath(), std::ios::binary | std::ios::trunc);
  file << "\xEF\xBB\xBF";
  for (int i = 0; i < entries; ++i)
    file << FavouriteEntry("18/12/2026", "Entry " + std::to_string(i),
                           "http://127.0.0.1:47831/page" + std::to_string(i) + ".html")
         << "\r\n";
}

void PumpPending() {
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
}

// range(0) bookmarks into a shown list of range(1) entries.
void BM_ImportBookmarks(benchmark::State& state) {
  WriteBookmarks(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    WriteList(static_cast<int>(state.range(1)));
    LauncherFrm->LoadList();
    LauncherFrm->RichEditURL1->TextWidget();  // the list as the window shows it
    PumpPending();
    state.ResumeTiming();
    LauncherFrm->ImportBookmarkFile(kBookmarks.string());
  }
  state.counters["bookmarks"] = static_cast<double>(state.range(0));
  state.counters["entries"] = static_cast<double>(state.range(1));
}
BENCHMARK(BM_ImportBookmarks)
    ->Args({100000, 0})
    ->Args({100000, 100000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  toolkit::Application->Initialize();
  toolkit::Application->CreateForm(LauncherFrm);
  LauncherFrm->Show();
  PumpPending();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  toolkit::Application->Terminate();
  toolkit::Application->Run();
  std::filesystem::remove(FavouritesPath());
  std::filesystem::remove(kBookmarks);
  return 0;
}
