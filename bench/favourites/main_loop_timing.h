// Timing on the UI thread for the favourites benchmarks: milliseconds on a steady clock, the
// median of a run's figures, and the main loop run until something has happened.
#pragma once

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double MillisecondsBetween(Clock::time_point start, Clock::time_point end) {
  return std::chrono::duration<double, std::milli>(end - start).count();
}

inline double MillisecondsSince(Clock::time_point start) {
  return MillisecondsBetween(start, Clock::now());
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// Runs the main loop until `done`; the limit is only there so a hang ends the run.
inline void PumpUntil(const std::function<bool()>& done, double limitMs = 120000) {
  const auto start = Clock::now();
  while (!done() && MillisecondsSince(start) < limitMs) g_main_context_iteration(nullptr, TRUE);
}

}  // namespace bench
