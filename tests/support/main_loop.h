// Running GTK's main loop from a test until something has happened.
#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <functional>

namespace tamlo::test {

// Runs the main loop until `done` holds or the time is up; false when the time ran out.
inline bool PumpUntil(const std::function<bool()>& done, int milliseconds = 3000) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    if (gtk_events_pending())
      gtk_main_iteration_do(FALSE);
    else
      g_usleep(2000);
  }
  return true;
}

}  // namespace tamlo::test
