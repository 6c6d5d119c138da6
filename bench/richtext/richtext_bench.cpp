// Reading, writing and link detection over a favourites list of 10,000 entries (about 1 MB of
// RTF), and, for comparison in the same run, unrtf --text over the same file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "favourites_fixture.h"
#include "richtext/richtext.h"

extern char** environ;

namespace {

constexpr std::size_t kEntries = 10000;

// Built on the first call and then shared, so the benchmarks must only read it.
const richtext::Document& Favourites() {
  static const richtext::Document document = MakeFavourites(kEntries);
  return document;
}

// Callers take the reference before their timing loop, which keeps building the list and writing
// it out of the measurement.
const std::string& FavouritesRtf() {
  static const std::string rtf = richtext::WriteRtf(Favourites());
  return rtf;
}

void BM_ReadRtf(benchmark::State& state) {
  const std::string& rtf = FavouritesRtf();
  for (auto _ : state) {
    // Declared inside the loop, so freeing the document is timed along with reading it.
    richtext::Document document = richtext::ReadRtf(rtf);
    benchmark::DoNotOptimize(document);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rtf.size()));
  state.counters["rtf_bytes"] = static_cast<double>(rtf.size());
}
BENCHMARK(BM_ReadRtf)->Unit(benchmark::kMillisecond);

void BM_WriteRtf(benchmark::State& state) {
  const richtext::Document& document = Favourites();
  // Throughput is counted in bytes of RTF produced, a size known only once a pass has run.
  std::size_t written = 0;
  for (auto _ : state) {
    std::string rtf = richtext::WriteRtf(document);
    written = rtf.size();
    benchmark::DoNotOptimize(rtf);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * written));
}
BENCHMARK(BM_WriteRtf)->Unit(benchmark::kMillisecond);

void BM_FindUrls(benchmark::State& state) {
  const richtext::Document& document = Favourites();
  // The texts are extracted beforehand so that the loop times link detection alone, one paragraph
  // per call.
  std::vector<std::string> texts;
  std::size_t bytes = 0;
  for (const richtext::Paragraph& paragraph : document.paragraphs) {
    texts.push_back(paragraph.Text());
    bytes += texts.back().size();
  }
  for (auto _ : state) {
    std::size_t links = 0;
    for (const std::string& text : texts) links += richtext::FindUrls(text).size();
    benchmark::DoNotOptimize(links);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_FindUrls)->Unit(benchmark::kMillisecond);

#ifdef TAMLO_UNRTF
// The same file through `unrtf --text`, a process per iteration, its output thrown away.
void BM_UnrtfText(benchmark::State& state) {
  const std::string& rtf = FavouritesRtf();
  // A writable array, because mkstemps puts the chosen name over the X's; its 4 is the length of
  // ".rtf", which must stay at the end.
  char path[] = "/tmp/tamlo-bench-XXXXXX.rtf";
  const int fd = mkstemps(path, 4);
  if (fd < 0) {
    state.SkipWithError("cannot create a temporary file");
    return;
  }
  // A short write counts as a failure too, since unrtf would then get less text than the other
  // benchmarks. The result is checked only after close, so the descriptor is released either way.
  const bool written = write(fd, rtf.data(), rtf.size()) == static_cast<ssize_t>(rtf.size());
  if (close(fd) != 0 || !written) {
    unlink(path);
    state.SkipWithError("cannot write the temporary file");
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // These opens happen in the child, so this process keeps its own output for the benchmark
  // report. One set of actions serves every iteration.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  char unrtf[] = TAMLO_UNRTF;
  char text[] = "--text";
  char* argv[] = {unrtf, text, path, nullptr};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int status = 0;
    // The order matters: waitpid needs the pid of a successful spawn, and status means something
    // only after the wait. posix_spawn does not search PATH, so TAMLO_UNRTF has to name the
    // program's file.
    if (posix_spawn(&pid, unrtf, &actions, nullptr, argv, environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("unrtf failed");
      // Leaves by break, not return, so that the actions and the temporary file are still cleaned
      // up below.
      break;
    }
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  posix_spawn_file_actions_destroy(&actions);
  unlink(path);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rtf.size()));
}
// Manual time, because the work is done in a child whose processor time is not counted in this
// process; each iteration reports the wall time from spawn to exit.
BENCHMARK(BM_UnrtfText)->UseManualTime()->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
