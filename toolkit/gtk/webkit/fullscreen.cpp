#include "toolkit/gtk/webkit/fullscreen.h"

#include <vector>

#include "toolkit/gtk/webkit/page_frame.h"

namespace toolkit::webkit {

namespace {

constexpr char kStateKey[] = "tamlo-fullscreen";

struct Fullscreen {
  std::vector<GtkWidget*> hidden;  // held until shown again
  bool byPage = false;             // the page's element fills the screen
  bool byUser = false;             // F11

  ~Fullscreen() {
    for (GtkWidget* widget : hidden) g_object_unref(widget);
  }
};

Fullscreen& StateOf(WebKitWebView* view) {
  return *static_cast<Fullscreen*>(g_object_get_data(G_OBJECT(view), kStateKey));
}

GtkWindow* WindowOf(WebKitWebView* view) {
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

// Every widget beside the way from the page up to its window is hidden: the window's own
// controls, whichever they are, and the bars below the page.
void HideAroundPage(WebKitWebView* view, Fullscreen& state) {
  GtkWidget* way = gtk_widget_get_parent(GTK_WIDGET(view));  // the overlay, with what is on it
  for (GtkWidget* parent; way && (parent = gtk_widget_get_parent(way)); way = parent) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(parent));
    for (GList* child = children; child; child = child->next) {
      auto* widget = GTK_WIDGET(child->data);
      if (widget == way || !gtk_widget_get_visible(widget)) continue;
      state.hidden.push_back(GTK_WIDGET(g_object_ref(widget)));
      gtk_widget_hide(widget);
    }
    g_list_free(children);
  }
}

void ShowAroundPage(Fullscreen& state) {
  for (GtkWidget* widget : state.hidden) {
    gtk_widget_show(widget);
    g_object_unref(widget);
  }
  state.hidden.clear();
}

// WebKit itself makes the window fullscreen once this returns.
gboolean OnEnter(WebKitWebView* view, gpointer) {
  Fullscreen& state = StateOf(view);
  state.byPage = true;
  if (!state.byUser) HideAroundPage(view, state);
  return FALSE;
}

// Under F11 the window stays fullscreen, which WebKit would undo.
gboolean OnLeave(WebKitWebView* view, gpointer) {
  Fullscreen& state = StateOf(view);
  state.byPage = false;
  if (state.byUser) return TRUE;
  ShowAroundPage(state);
  return FALSE;
}

void ExitPageFullscreen(WebKitWebView* view) {
  webkit_web_view_evaluate_javascript(view, "document.exitFullscreen()", -1, nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

}  // namespace

void AttachFullscreen(PageFrame& frame) {
  g_object_set_data_full(
      G_OBJECT(frame.view), kStateKey, new Fullscreen,
      +[](gpointer state) { delete static_cast<Fullscreen*>(state); });
  g_signal_connect(frame.view, "enter-fullscreen", G_CALLBACK(OnEnter), nullptr);
  g_signal_connect(frame.view, "leave-fullscreen", G_CALLBACK(OnLeave), nullptr);
}

void ToggleFullscreen(WebKitWebView* view) {
  Fullscreen& state = StateOf(view);
  GtkWindow* window = WindowOf(view);
  if (!window) return;
  if (state.byPage && !state.byUser) return ExitPageFullscreen(view);
  state.byUser = !state.byUser;
  if (state.byUser) {
    HideAroundPage(view, state);
    gtk_window_fullscreen(window);
    return;
  }
  if (state.byPage) ExitPageFullscreen(view);
  ShowAroundPage(state);
  gtk_window_unfullscreen(window);
}

}  // namespace toolkit::webkit
