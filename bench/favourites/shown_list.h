// The favourites window over a list of `entries` entries as Add writes them, shown and wholly
// in its view, for the benchmarks that time what a person does with it; and its showing timed.
#pragma once

#include <gtk/gtk.h>

#include <cstddef>
#include <fstream>

#include "bench/favourites/main_loop_timing.h"
#include "bench/richtext/favourites_fixture.h"
#include "favourites/Marcadores.h"
#include "richtext/rtf_writer.h"
#include "toolkit/application.h"

namespace bench {

// Writes the favourites file, makes and shows the window; the list's view.
inline GtkWidget* ShowList(std::size_t entries) {
  std::ofstream(FavouritesPath(), std::ios::binary | std::ios::trunc)
      << richtext::WriteRtf(MakeFavourites(entries));
  toolkit::Application->Initialize();
  toolkit::Application->CreateForm(LauncherFrm);
  LauncherFrm->Show();
  auto* view = static_cast<GtkWidget*>(LauncherFrm->RichEditURL1->TextWidget());
  PumpUntil([] { return !g_main_context_pending(nullptr); });
  return view;
}

// Shows the favourites window and waits until it has been drawn once; milliseconds it took.
inline double ShowAndDraw() {
  auto* window = static_cast<GtkWidget*>(LauncherFrm->NativeWidget());
  bool drawn = false;
  gulong handler = g_signal_connect_after(
      window, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return FALSE;
      }),
      &drawn);
  const auto start = Clock::now();
  LauncherFrm->Show();
  PumpUntil([&] { return drawn; });
  const double ms = MillisecondsSince(start);
  g_signal_handler_disconnect(window, handler);
  return ms;
}

}  // namespace bench
