/*
 * Covers a web view with a native GTK sheet that shows an error's heading, detail and address
 * above a Try Again link. The sheet is built from labels and a link button, then laid over the
 * view as an overlay child, so the view itself loads nothing. From there two signals drive it: the
 * link asks the view to reload, and the view's next load start destroys the sheet.
 */
#include "toolkit/gtk/webkit/error_page.h"

#include "toolkit/gtk/webkit/view_commands.h"

namespace toolkit::webkit {

namespace {

// The look of the error pages loaded in the view (failed_loads.cpp): the same column, type,
// colours and Try Again link.
constexpr const char* kStyle =
    ".tamlo-error-page { background-color: #ffffff; color: #222222; font-family: sans-serif;"
    " font-size: 12pt; }"
    ".tamlo-error-page .heading { font-size: 140%; font-weight: bold; }"
    ".tamlo-error-page .address { color: #555555; }"
    ".try-again { padding: 0; border: none; min-height: 0; }";

constexpr int kColumnChars = 64;  // about 40em of the page's type
constexpr int kTopMargin = 48;    // 3em

// A provider added to a style context reaches that widget alone, not its children, so each widget
// that a rule in kStyle names has to pass through here. The provider is parsed once and shared by
// all sheets.
void AddStyle(GtkWidget* widget) {
  static GtkCssProvider* provider = [] {
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, kStyle, -1, nullptr);
    return css;
  }();
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// Returns the widget it was given so calls can nest. A null class, as for the detail line, leaves
// the text with the colour and font inherited from the sheet.
GtkWidget* Styled(GtkWidget* widget, const char* styleClass) {
  AddStyle(widget);
  if (styleClass) gtk_style_context_add_class(gtk_widget_get_style_context(widget), styleClass);
  return widget;
}

GtkWidget* TextLine(const std::string& text, const char* styleClass, bool selectable) {
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  // Breaks inside a word when it must, so a long address without spaces still wraps.
  gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
  gtk_label_set_selectable(GTK_LABEL(label), selectable);
  gtk_label_set_max_width_chars(GTK_LABEL(label), kColumnChars);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  return Styled(label, styleClass);
}

// Loads the page again the view's way, as Refresh does: the main pane's through the pane.
gboolean OnTryAgain(GtkLinkButton*, gpointer view) {
  RunPageCommand(WEBKIT_WEB_VIEW(view), PageCommand::Reload);
  // TRUE stops the button's default handler, which would open the address in the desktop's own
  // browser.
  return TRUE;
}

GtkWidget* TryAgainLink(WebKitWebView* view, const std::string& address) {
  GtkWidget* link = gtk_link_button_new_with_label(address.c_str(), "Try Again");
  gtk_widget_set_halign(link, GTK_ALIGN_START);
  gtk_button_set_relief(GTK_BUTTON(link), GTK_RELIEF_NONE);
  g_signal_connect_object(link, "activate-link", G_CALLBACK(OnTryAgain), view, G_CONNECT_DEFAULT);
  return Styled(link, "try-again");
}

void RemoveOnNextLoad(WebKitWebView*, WebKitLoadEvent event, gpointer page) {
  // Only the start of a load counts; later events of a load already under way leave the sheet up.
  if (event == WEBKIT_LOAD_STARTED) gtk_widget_destroy(GTK_WIDGET(page));
}

}  // namespace

void ShowErrorPage(const PageFrame& frame, const ErrorPage& page) {
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 16);
  gtk_widget_set_halign(column, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(column, GTK_ALIGN_START);
  gtk_widget_set_margin_top(column, kTopMargin);
  gtk_widget_set_margin_start(column, kTopMargin);
  gtk_widget_set_margin_end(column, kTopMargin);
  gtk_box_pack_start(GTK_BOX(column), TextLine(page.heading, "heading", false), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), TextLine(page.detail, nullptr, false), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), TextLine(page.address, "address", true), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), TryAgainLink(frame.view, page.address), FALSE, FALSE, 0);
  // With no alignment set, the sheet fills the overlay and its white background hides the view,
  // while the column inside stays centred at the top.
  GtkWidget* sheet = Styled(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0), "tamlo-error-page");
  gtk_box_pack_start(GTK_BOX(sheet), column, FALSE, FALSE, 0);
  gtk_overlay_add_overlay(frame.overlay, sheet);
  // Tied to the page: the handler goes with it, also when the frame goes first.
  g_signal_connect_object(frame.view, "load-changed", G_CALLBACK(RemoveOnNextLoad), sheet,
                          G_CONNECT_DEFAULT);
  gtk_widget_show_all(sheet);
}

}  // namespace toolkit::webkit
