// Work handed to GLib's worker threads that must be over before the process ends. Making
// and freeing a spell checker loads and unloads enchant's providers and the C++ libraries
// under them: one unloaded while exit() runs the exit handlers leaves a handler it had just
// registered pointing at unmapped code, and the program crashes on its way out.
#pragma once

#include <gio/gio.h>

#include <chrono>

namespace toolkit::gtk {

// g_task_run_in_thread, with `work` counted until it returns.
void RunCountedInThread(GTask* task, GTaskThreadFunc work);

// Waits until no counted work runs, at most `limit` (a limit for a hang: such work takes
// milliseconds).
void WaitForCountedWork(std::chrono::milliseconds limit);

}  // namespace toolkit::gtk
