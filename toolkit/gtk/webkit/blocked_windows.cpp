#include "toolkit/gtk/webkit/blocked_windows.h"

#include <set>

#include "toolkit/gtk/webkit/new_windows.h"
#include "toolkit/gtk/webkit/page_frame.h"
#include "toolkit/gtk/webkit/site.h"

namespace toolkit::webkit {

namespace {

constexpr char kBarKey[] = "tamlo-blocked-windows-bar";
constexpr char kStateKey[] = "tamlo-blocked-windows";

// Sites the user allowed, for this run only.
std::set<String>& AllowedSites() {
  static std::set<String> sites;
  return sites;
}

// Kept on the bar, and gone with it.
struct BlockedBar {
  WebKitWebView* view;
  String uri;                 // the request the bar tells of
  bool toldThisPage = false;  // the bar has come up for this page already
};

// The view's way to its bar, cleared by GLib when the bar goes first.
struct BarRef {
  GtkWidget* bar = nullptr;
  ~BarRef() {
    if (bar) g_object_remove_weak_pointer(G_OBJECT(bar), reinterpret_cast<gpointer*>(&bar));
  }
};

BlockedBar* StateOf(GtkWidget* bar) {
  return static_cast<BlockedBar*>(g_object_get_data(G_OBJECT(bar), kStateKey));
}

void OnOpenIt(GtkButton*, gpointer bar) {
  gtk_widget_hide(GTK_WIDGET(bar));
  OpenInNewWindow(StateOf(GTK_WIDGET(bar))->view, StateOf(GTK_WIDGET(bar))->uri.c_str());
}

void OnAllow(GtkButton* button, gpointer bar) {
  AllowedSites().insert(SiteOfView(StateOf(GTK_WIDGET(bar))->view));
  OnOpenIt(button, bar);
}

void OnDismiss(GtkButton*, gpointer bar) {
  gtk_widget_hide(GTK_WIDGET(bar));
}

// Each page is told of once.
void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer bar) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  StateOf(GTK_WIDGET(bar))->toldThisPage = false;
  gtk_widget_hide(GTK_WIDGET(bar));
}

void AddButton(GtkWidget* bar, const char* label, GCallback clicked) {
  GtkWidget* button = gtk_button_new_with_label(label);
  g_signal_connect(button, "clicked", clicked, bar);
  gtk_box_pack_start(GTK_BOX(bar), button, FALSE, FALSE, 0);
}

GtkWidget* NewBar() {
  GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_container_set_border_width(GTK_CONTAINER(bar), 4);
  gtk_box_pack_start(GTK_BOX(bar), gtk_label_new("This page was kept from opening a window."),
                     FALSE, FALSE, 0);
  AddButton(bar, "Open It", G_CALLBACK(OnOpenIt));
  AddButton(bar, "Allow for This Site", G_CALLBACK(OnAllow));
  AddButton(bar, "Close", G_CALLBACK(OnDismiss));
  gtk_widget_show_all(bar);
  gtk_widget_hide(bar);
  gtk_widget_set_no_show_all(bar, TRUE);
  return bar;
}

}  // namespace

void AttachBlockedWindows(PageFrame& frame) {
  GtkWidget* bar = NewBar();
  g_object_set_data_full(
      G_OBJECT(bar), kStateKey, new BlockedBar{frame.view},
      +[](gpointer state) { delete static_cast<BlockedBar*>(state); });
  auto* ref = new BarRef{bar};
  g_object_add_weak_pointer(G_OBJECT(bar), reinterpret_cast<gpointer*>(&ref->bar));
  g_object_set_data_full(
      G_OBJECT(frame.view), kBarKey, ref,
      +[](gpointer data) { delete static_cast<BarRef*>(data); });
  // Connected with the bar as the object: the handler goes when the bar does.
  g_signal_connect_object(frame.view, "load-changed", G_CALLBACK(OnLoadChanged), bar,
                          GConnectFlags{});
  gtk_box_pack_start(frame.bars, bar, FALSE, FALSE, 0);
}

void NoteBlockedWindow(WebKitWebView* view, const char* uri) {
  auto* ref = static_cast<BarRef*>(g_object_get_data(G_OBJECT(view), kBarKey));
  if (!ref || !ref->bar || !uri) return;
  BlockedBar* state = StateOf(ref->bar);
  if (state->toldThisPage) return;
  state->toldThisPage = true;
  state->uri = uri;
  gtk_widget_show(ref->bar);
}

bool SiteAllowsWindows(WebKitWebView* view) {
  return AllowedSites().count(SiteOfView(view)) > 0;
}

}  // namespace toolkit::webkit
