#include "toolkit/gtk/webkit/new_windows.h"

#include "toolkit/gtk/webkit/page_frame.h"

namespace toolkit::webkit {

namespace {

// A size for a window whose page gave none.
constexpr int kDefaultWidth = 1024;
constexpr int kDefaultHeight = 768;
// For a link's target WebKit reports a new view's first size, 100 x 100 (measured), as the
// requested one; a window that small is no size a page means either.
constexpr int kSmallestRequested = 101;

void OnTitle(WebKitWebView* view, GParamSpec*, gpointer window) {
  const char* title = webkit_web_view_get_title(view);
  gtk_window_set_title(GTK_WINDOW(window), title ? title : "");
}

// window.close() of the page, or of a script of its opener.
void OnClose(WebKitWebView*, gpointer window) {
  gtk_widget_destroy(GTK_WIDGET(window));
}

// The size the page asked for (window.open's features), otherwise the default; where it
// goes is the window manager's choice.
void ApplyRequestedSize(GtkWindow* window, WebKitWebView* view) {
  GdkRectangle requested{};
  webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view), &requested);
  bool given = requested.width >= kSmallestRequested && requested.height >= kSmallestRequested;
  gtk_window_set_default_size(window, given ? requested.width : kDefaultWidth,
                              given ? requested.height : kDefaultHeight);
}

// The program's icon, as the opener's window shows it.
void CopyIcon(GtkWindow* window, GtkWidget* opener) {
  GtkWidget* top = gtk_widget_get_toplevel(opener);
  if (!GTK_IS_WINDOW(top)) return;
  GList* icons = gtk_window_get_icon_list(GTK_WINDOW(top));
  gtk_window_set_icon_list(window, icons);
  g_list_free(icons);
}

void OnReadyToShow(WebKitWebView* view, gpointer opener) {
  // A window opened from the context menu hears ready-to-show twice: it gets one window,
  // and the opener is released once.
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(OnReadyToShow), opener);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  CopyIcon(GTK_WINDOW(window), GTK_WIDGET(opener));
  g_object_unref(opener);
  ApplyRequestedSize(GTK_WINDOW(window), view);
  PageFrame frame = MakePageFrame(view);
  gtk_container_add(GTK_CONTAINER(window), frame.root);
  OnTitle(view, nullptr, window);
  g_signal_connect(view, "notify::title", G_CALLBACK(OnTitle), window);
  g_signal_connect(view, "close", G_CALLBACK(OnClose), window);
  gtk_widget_show(window);
}

// The new view shares the opener's web process, session, settings and page scripts (WebKit
// gives a related view the opener's user content whatever it is given); it is put in its
// window once WebKit has given it the page's window features.
GtkWidget* OnCreate(WebKitWebView* opener, WebKitNavigationAction*, gpointer) {
  GtkWidget* view = webkit_web_view_new_with_related_view(opener);
  g_signal_connect(view, "ready-to-show", G_CALLBACK(OnReadyToShow), g_object_ref(opener));
  return view;
}

}  // namespace

void AttachNewWindows(PageFrame& frame) {
  g_signal_connect(frame.view, "create", G_CALLBACK(OnCreate), nullptr);
}

}  // namespace toolkit::webkit
