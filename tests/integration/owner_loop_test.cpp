// The loop the favourites' storage runs its later tasks on, against a loop kept busy the way a
// text view keeps it while it lays out a long list: one slice after another, below the drawing.
#include <gtk/gtk.h>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "toolkit/gtk/rich_edit/rich_edit_impl.h"

namespace {

// The priority GTK's text view lays its lines out at.
constexpr int kTextLayoutPriority = GDK_PRIORITY_REDRAW + 5;

// Slices of busy work until `until` holds, or for 20 s at most (a limit for a hang); each
// slice and each task writes its letter in `order`.
struct BusyLoop {
  std::vector<char>& order;
  std::function<bool()> until;
  gint64 limit = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
  bool done = false;

  void Run() {
    g_idle_add_full(kTextLayoutPriority, Slice, this, nullptr);
    while (!done) g_main_context_iteration(nullptr, TRUE);
  }
  static gboolean Slice(gpointer data) {
    auto* busy = static_cast<BusyLoop*>(data);
    busy->order.push_back('b');
    g_usleep(1000);
    if (!busy->until() && g_get_monotonic_time() < busy->limit) return G_SOURCE_CONTINUE;
    busy->done = true;
    return G_SOURCE_REMOVE;
  }
};

TEST(OwnerLoopTest, ADelayedTaskRunsWhenDueWhileTheLoopIsBusy) {
  toolkit::gtk::GLibLoop loop;
  std::vector<char> order;
  bool ran = false;
  loop.RunLater(20, [&] { ran = true; });
  BusyLoop{order, [&] { return ran; }}.Run();
  EXPECT_TRUE(ran);
}

TEST(OwnerLoopTest, ATaskForNowWaitsUntilTheBusyWorkIsDone) {
  toolkit::gtk::GLibLoop loop;
  std::vector<char> order;
  loop.RunLater(0, [&] { order.push_back('t'); });
  BusyLoop{order, [&] { return order.size() >= 50; }}.Run();
  for (int i = 0; i < 100 && order.back() != 't'; ++i) g_main_context_iteration(nullptr, FALSE);
  std::vector<char> expected(50, 'b');
  expected.push_back('t');
  EXPECT_EQ(expected, order);
}

}  // namespace
