// Add with a long favourites list, end to end: build the entry, append it to the list, write
// the whole list to the favourites file and read it back into the control.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "browser/Unit1.h"
#include "favourites/Marcadores.h"
#include "toolkit/application.h"
#include "toolkit/platform.h"

namespace {

// A plain-text list of `entries` favourites with non-ASCII titles; the program turns it into
// RTF at its first write.
void WriteList(int entries) {
  std::ofstream file(FavouritesPath(), std::ios::binary | std::ios::trunc);
  file << "\xEF\xBB\xBF";
  for (int i = 0; i < entries; ++i)
    file << FavouriteEntry("18/12/2026", "Página número " + std::to_string(i) + " – café",
                           "http://127.0.0.1:47831/page" + std::to_string(i) + ".html")
         << "\r\n";
}

void BM_AddToList(benchmark::State& state) {
  WriteList(static_cast<int>(state.range(0)));
  LauncherFrm->LoadList();
  for (auto _ : state)
    LauncherFrm->AddEntry(FavouriteEntry(toolkit::ShortDate(std::time(nullptr)), "Start Page",
                                         "http://127.0.0.1:47831/start.html"));
  state.counters["entries"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_AddToList)->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  toolkit::Application->Initialize();
  toolkit::Application->CreateForm(LauncherFrm);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  toolkit::Application->Terminate();
  toolkit::Application->Run();  // destroys the window, as at the program's end
  std::filesystem::remove(FavouritesPath());
  return 0;
}
