#include "toolkit/gtk/webkit/error_page.h"

namespace toolkit::webkit {

namespace {

constexpr const char* kStyle =
    ".tamlo-error-page { background-color: #ffffff; color: #222222; padding: 48px; }"
    ".tamlo-error-page .heading { font-size: 140%; font-weight: bold; }";

void AddStyle(GtkWidget* widget) {
  static GtkCssProvider* provider = [] {
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, kStyle, -1, nullptr);
    return css;
  }();
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

GtkWidget* TextLine(const std::string& text, const char* styleClass, bool selectable) {
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
  gtk_label_set_selectable(GTK_LABEL(label), selectable);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  if (styleClass) {
    AddStyle(label);
    gtk_style_context_add_class(gtk_widget_get_style_context(label), styleClass);
  }
  return label;
}

void RemoveOnNextLoad(WebKitWebView*, WebKitLoadEvent event, gpointer page) {
  if (event == WEBKIT_LOAD_STARTED) gtk_widget_destroy(GTK_WIDGET(page));
}

}  // namespace

void ShowErrorPage(const PageFrame& frame, const ErrorPage& page) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  AddStyle(box);
  gtk_style_context_add_class(gtk_widget_get_style_context(box), "tamlo-error-page");
  gtk_box_pack_start(GTK_BOX(box), TextLine(page.heading, "heading", false), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), TextLine(page.detail, nullptr, false), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), TextLine(page.address, nullptr, true), FALSE, FALSE, 0);
  gtk_overlay_add_overlay(frame.overlay, box);
  // Tied to the page: the handler goes with it, also when the frame goes first.
  g_signal_connect_object(frame.view, "load-changed", G_CALLBACK(RemoveOnNextLoad), box,
                          G_CONNECT_DEFAULT);
  gtk_widget_show_all(box);
}

}  // namespace toolkit::webkit
