// Every web view of the program, the main pane's and those of new windows, lives in a page
// frame: the view under an overlay (for what is drawn over the page, such as the loading
// line), and a bar area below it (for the find bar). Each feature of the engine attaches
// itself to the frame here, so every view has the same features.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace toolkit::webkit {

struct PageFrame {
  GtkWidget* root = nullptr;      // a vertical GtkBox: overlay, then bars
  GtkOverlay* overlay = nullptr;  // holds the view; overlays sit on top of the page
  GtkBox* bars = nullptr;         // bars shown below the page
  WebKitWebView* view = nullptr;
};

// Puts `view` into a new frame and attaches every feature to it. The frame's root is shown;
// it belongs to whoever packs it, and lives as long as that widget does.
PageFrame MakePageFrame(WebKitWebView* view);

// A feature's state is the view's data and goes when the view is finalized, while the bar it
// put in the frame may still be there (the frame's widgets go one after another): the state
// disconnects, from `widget` and every widget inside it, the handlers it gave itself to.
void DisconnectWithin(GtkWidget* widget, gpointer data);

}  // namespace toolkit::webkit
