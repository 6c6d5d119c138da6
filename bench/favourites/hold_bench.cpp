// The longest single hold of the UI thread by a favourites list of ENTRIES entries while its
// window is hidden, from creation until the main loop is quiet: the list never shown; then
// after it was shown once and hidden again; then after an Add made while it is hidden (the
// Add's own time beside it), and the first showing's time. Prints one JSON object.
//   favourites-hold ENTRIES [--hidden-only]   (needs a display: tests/session/run-in-session)
// With --hidden-only, the list never shown and then its first showing, no more.
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "bench/favourites/main_loop_timing.h"
#include "bench/favourites/shown_list.h"
#include "bench/richtext/favourites_fixture.h"
#include "favourites/Marcadores.h"
#include "favourites/favourite_entry.h"
#include "richtext/rtf_writer.h"
#include "toolkit/application.h"

namespace {

using bench::Clock;
using bench::MillisecondsSince;
using bench::PumpUntil;

// The UI thread's own processor time in milliseconds: what it worked, whatever else the
// machine runs.
double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// A 1 ms timer on top of everything: the gap between two of its runs is the time the loop was
// held by whatever ran between them (on the clock, and in the thread's processor time, which
// a busy machine does not stretch). The loop is quiet once five seconds in a row (longer than
// any delay the list waits before its work) each saw the thread work less than a tenth of
// it: the timer's own thousand runs a second cost about a twentieth on a virtual machine, and
// the list's work takes all of it.
struct HoldWatch {
  Clock::time_point last = Clock::now();
  double lastCpu = 0;
  Clock::time_point windowStart = Clock::now();
  double windowCpu = 0;
  std::optional<Clock::time_point> quietFrom;
  std::optional<Clock::time_point> quietSince;
  int quietWindows = 0;
  double longestMs = 0;
  double longestCpuMs = 0;

  static constexpr double kWindowMs = 1000;
  static constexpr double kQuietCpuMs = 100;
  static constexpr int kQuietWindows = 5;

  struct Result {
    double longestMs, longestCpuMs, busyMs;
  };

  // Until the loop is quiet, or `limitMs` passed so that a hang ends the run.
  Result UntilQuiet(double limitMs = 1800000) {
    longestMs = longestCpuMs = 0;
    quietFrom.reset();
    quietSince.reset();
    quietWindows = 0;
    const auto start = last = windowStart = Clock::now();
    lastCpu = windowCpu = ThreadCpuMs();
    const guint source = g_timeout_add_full(G_PRIORITY_HIGH, 1, Tick, this, nullptr);
    PumpUntil([&] { return quietFrom.has_value(); }, limitMs);
    g_source_remove(source);
    return {longestMs, longestCpuMs,
            bench::MillisecondsBetween(start, quietFrom.value_or(Clock::now()))};
  }

  static gboolean Tick(gpointer data) {
    auto* watch = static_cast<HoldWatch*>(data);
    const auto now = Clock::now();
    const double cpu = ThreadCpuMs();
    watch->longestMs = std::max(watch->longestMs, bench::MillisecondsBetween(watch->last, now));
    watch->longestCpuMs = std::max(watch->longestCpuMs, cpu - watch->lastCpu);
    watch->last = now;
    watch->lastCpu = cpu;
    if (bench::MillisecondsBetween(watch->windowStart, now) >= kWindowMs) {
      const bool quiet = cpu - watch->windowCpu < kQuietCpuMs;
      if (!quiet) watch->quietSince.reset(), watch->quietWindows = 0;
      if (quiet && !watch->quietSince) watch->quietSince = watch->windowStart;
      if (quiet && ++watch->quietWindows == kQuietWindows) watch->quietFrom = watch->quietSince;
      watch->windowStart = now;
      watch->windowCpu = cpu;
    }
    return G_SOURCE_CONTINUE;
  }
};

GtkWidget* Window() {
  return static_cast<GtkWidget*>(LauncherFrm->NativeWidget());
}

// Shows the window until it has been drawn once, then hides it again; the milliseconds from
// the showing to the drawing.
double ShowOnceAndHide() {
  const double ms = bench::ShowAndDraw();
  gtk_widget_hide(Window());
  return ms;
}

[[noreturn]] void Finish() {
  std::fflush(stdout);
  std::filesystem::remove(FavouritesPath());
  std::_Exit(0);  // the write at exit is not what is measured here
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t entries = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
  const bool hiddenOnly = argc > 2 && std::string(argv[2]) == "--hidden-only";
  std::ofstream(FavouritesPath(), std::ios::binary | std::ios::trunc)
      << richtext::WriteRtf(MakeFavourites(entries));

  toolkit::Application->Initialize();
  toolkit::Application->CreateForm(LauncherFrm);
  HoldWatch watch;
  // On the monotonic clock, for a profile of one phase (perf record -k CLOCK_MONOTONIC).
  auto phase = [](const char* name) {
    std::fprintf(stderr, "phase %s at %.3f s\n", name,
                 static_cast<double>(g_get_monotonic_time()) / 1e6);
  };
  phase("hidden");
  const auto hidden = watch.UntilQuiet();
  phase("shown");

  auto row = [](const char* name, const HoldWatch::Result& result) {
    std::printf("\"%s_hold_ms\": %.1f, \"%s_hold_cpu_ms\": %.1f, \"%s_busy_ms\": %.0f, ", name,
                result.longestMs, name, result.longestCpuMs, name, result.busyMs);
  };
  std::printf("{\"entries\": %zu, ", entries);
  row("hidden", hidden);
  if (hiddenOnly) {
    std::printf("\"first_show_ms\": %.1f}\n", ShowOnceAndHide());
    Finish();
  }

  const double firstShowMs = ShowOnceAndHide();
  const auto shown = watch.UntilQuiet();

  phase("add");
  const auto start = Clock::now();
  LauncherFrm->AddEntry(
      FavouriteEntry("18/12/2026", "Start Page", "http://127.0.0.1:47831/start.html"));
  const double addMs = MillisecondsSince(start);
  const auto added = watch.UntilQuiet();
  phase("end");

  row("shown_then_hidden", shown);
  row("after_add", added);
  std::printf("\"first_show_ms\": %.1f, \"add_ms\": %.1f}\n", firstShowMs, addMs);
  Finish();
}
