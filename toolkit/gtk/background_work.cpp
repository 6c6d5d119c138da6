#include "toolkit/gtk/background_work.h"

namespace toolkit::gtk {

namespace {

constexpr char kWorkKey[] = "tamlo-counted-work";

// GLib's own kinds, which need no destructor: a worker may still count down while exit()
// destroys the program's static objects, after a wait that gave up.
GMutex lock;
GCond ended;
int running = 0;

void RunCounted(GTask* task, gpointer source, gpointer data, GCancellable* cancellable) {
  auto* work = static_cast<GTaskThreadFunc*>(g_object_get_data(G_OBJECT(task), kWorkKey));
  (*work)(task, source, data, cancellable);
  g_mutex_lock(&lock);
  if (--running == 0) g_cond_broadcast(&ended);
  g_mutex_unlock(&lock);
}

}  // namespace

void RunCountedInThread(GTask* task, GTaskThreadFunc work) {
  g_object_set_data_full(G_OBJECT(task), kWorkKey, new GTaskThreadFunc(work),
                         [](gpointer p) { delete static_cast<GTaskThreadFunc*>(p); });
  g_mutex_lock(&lock);
  ++running;
  g_mutex_unlock(&lock);
  g_task_run_in_thread(task, RunCounted);
}

void WaitForCountedWork(std::chrono::milliseconds limit) {
  const gint64 until = g_get_monotonic_time() + limit.count() * G_TIME_SPAN_MILLISECOND;
  g_mutex_lock(&lock);
  while (running > 0 && g_cond_wait_until(&ended, &lock, until)) {
  }
  g_mutex_unlock(&lock);
}

}  // namespace toolkit::gtk
