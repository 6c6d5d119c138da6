#include "toolkit/gtk/webkit/progress_line.h"

#include <initializer_list>

namespace toolkit::webkit {

namespace {

// Thin, with no text, and above the page without taking its clicks.
GtkCssProvider* LineStyle() {
  static GtkCssProvider* provider = [] {
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css,
                                    "progressbar, progressbar trough, progressbar progress {"
                                    " min-height: 3px; padding: 0; margin: 0; border: none;"
                                    " border-radius: 0; }"
                                    "progressbar trough { background: transparent; }",
                                    -1, nullptr);
    return css;
  }();
  return provider;
}

// Mapped while the page loads and unmapped after, never hidden: showing or hiding a child lays
// the window out again and GTK repaints all of it, sending the page's whole image to the X
// server once more at each load's start and end; unmapped, only the strip under the line is
// drawn again.
void Follow(WebKitWebView* view, GtkWidget* line) {
  gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(line),
                                webkit_web_view_get_estimated_load_progress(view));
  gtk_widget_set_child_visible(line, webkit_web_view_is_loading(view));
}

void OnProgress(GObject* view, GParamSpec*, gpointer line) {
  Follow(WEBKIT_WEB_VIEW(view), GTK_WIDGET(line));
}

}  // namespace

void AttachProgressLine(PageFrame& frame) {
  GtkWidget* line = gtk_progress_bar_new();
  gtk_style_context_add_provider(gtk_widget_get_style_context(line),
                                 GTK_STYLE_PROVIDER(LineStyle()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  gtk_widget_set_valign(line, GTK_ALIGN_START);
  gtk_widget_set_halign(line, GTK_ALIGN_FILL);
  gtk_widget_set_can_focus(line, FALSE);
  atk_object_set_name(gtk_widget_get_accessible(line), "Loading");
  gtk_overlay_add_overlay(frame.overlay, line);
  gtk_overlay_set_overlay_pass_through(frame.overlay, line, TRUE);
  gtk_widget_show(line);
  // Connected with the line as the object: the handlers go when the line does.
  for (const char* signal : {"notify::estimated-load-progress", "notify::is-loading"})
    g_signal_connect_object(frame.view, signal, G_CALLBACK(OnProgress), line, GConnectFlags{});
  Follow(frame.view, line);
}

}  // namespace toolkit::webkit
