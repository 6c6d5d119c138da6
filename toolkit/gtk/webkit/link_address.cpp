#include "toolkit/gtk/webkit/link_address.h"

#include "toolkit/gtk/webkit/page_frame.h"
#include "toolkit/object.h"

namespace toolkit::webkit {

namespace {

constexpr char kStateKey[] = "tamlo-link-address";
// Wide enough for most addresses, narrow enough to leave the page's corner free.
constexpr int kMostCharacters = 90;
// The link that has the keyboard focus, read in a script world of its own so that no page
// script can change what it answers.
constexpr char kFocusedLinkScript[] =
    "(() => { const e = document.activeElement;"
    " const a = e && e.closest ? e.closest('a[href], area[href]') : null;"
    " return a ? a.href : ''; })()";
constexpr char kScriptWorld[] = "tamlo-link-address";

// Kept on the label, and gone with it.
struct LinkAddress {
  GtkLabel* label;
  GtkWidget* view;
  String hovered;                       // the link under the pointer
  String focused;                       // the link with the keyboard focus
  double pointerX = -1, pointerY = -1;  // in the view, while the pointer is over it
};

LinkAddress& StateOf(gpointer label) {
  return *static_cast<LinkAddress*>(g_object_get_data(G_OBJECT(label), kStateKey));
}

GtkCssProvider* BoxStyle() {
  static GtkCssProvider* provider = [] {
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css,
                                    "label { background-color: @theme_bg_color;"
                                    " border: 1px solid @borders; padding: 2px 6px; }",
                                    -1, nullptr);
    return css;
  }();
  return provider;
}

// Mapped and unmapped rather than shown and hidden, which would lay the whole window out again.
// Out of the pointer's way: to the right while the pointer is where the box is on the left.
void Place(LinkAddress& state) {
  GtkRequisition size;
  gtk_widget_get_preferred_size(GTK_WIDGET(state.label), nullptr, &size);
  int top = gtk_widget_get_allocated_height(state.view) - size.height;
  bool inItsPlace = state.pointerX >= 0 && state.pointerX < size.width && state.pointerY >= top;
  GtkAlign side = inItsPlace ? GTK_ALIGN_END : GTK_ALIGN_START;
  if (gtk_widget_get_halign(GTK_WIDGET(state.label)) != side)
    gtk_widget_set_halign(GTK_WIDGET(state.label), side);
}

void Show(LinkAddress& state) {
  const String& uri = state.hovered.empty() ? state.focused : state.hovered;
  if (!uri.empty()) {
    gtk_label_set_text(state.label, uri.c_str());
    Place(state);
  }
  gtk_widget_set_child_visible(GTK_WIDGET(state.label), !uri.empty());
}

void OnTargetChanged(WebKitWebView*, WebKitHitTestResult* hit, guint, gpointer label) {
  const char* uri = webkit_hit_test_result_context_is_link(hit)
                        ? webkit_hit_test_result_get_link_uri(hit)
                        : nullptr;
  StateOf(label).hovered = uri ? uri : "";
  Show(StateOf(label));
}

gboolean OnLeave(GtkWidget*, GdkEventCrossing*, gpointer label) {
  StateOf(label).hovered.clear();
  StateOf(label).pointerX = StateOf(label).pointerY = -1;
  Show(StateOf(label));
  return GDK_EVENT_PROPAGATE;
}

gboolean OnMotion(GtkWidget*, GdkEventMotion* event, gpointer label) {
  LinkAddress& state = StateOf(label);
  state.pointerX = event->x;
  state.pointerY = event->y;
  if (gtk_widget_get_child_visible(GTK_WIDGET(label))) Place(state);
  return GDK_EVENT_PROPAGATE;
}

void OnFocusedLink(GObject* view, GAsyncResult* result, gpointer label) {
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  if (value && jsc_value_is_string(value)) {
    char* uri = jsc_value_to_string(value);
    StateOf(label).focused = uri;
    g_free(uri);
    Show(StateOf(label));
  }
  if (value) g_object_unref(value);
  g_object_unref(label);
}

// Tab and the other keys move the focus; the page says where it went.
gboolean OnKeyReleased(GtkWidget* view, GdkEventKey*, gpointer label) {
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), kFocusedLinkScript, -1, kScriptWorld,
                                      nullptr, nullptr, OnFocusedLink, g_object_ref(label));
  return GDK_EVENT_PROPAGATE;
}

// A click ends the keyboard's link; a new page has none yet.
gboolean OnButton(GtkWidget*, GdkEventButton*, gpointer label) {
  StateOf(label).focused.clear();
  Show(StateOf(label));
  return GDK_EVENT_PROPAGATE;
}

void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer label) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  StateOf(label).hovered.clear();
  StateOf(label).focused.clear();
  Show(StateOf(label));
}

GtkWidget* NewLabel() {
  GtkWidget* label = gtk_label_new(nullptr);
  gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_MIDDLE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), kMostCharacters);
  gtk_label_set_single_line_mode(GTK_LABEL(label), TRUE);
  gtk_style_context_add_provider(gtk_widget_get_style_context(label),
                                 GTK_STYLE_PROVIDER(BoxStyle()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  gtk_widget_set_halign(label, GTK_ALIGN_START);
  gtk_widget_set_valign(label, GTK_ALIGN_END);
  atk_object_set_name(gtk_widget_get_accessible(label), "Link address");
  return label;
}

}  // namespace

void AttachLinkAddress(PageFrame& frame) {
  GtkWidget* label = NewLabel();
  g_object_set_data_full(
      G_OBJECT(label), kStateKey, new LinkAddress{GTK_LABEL(label), GTK_WIDGET(frame.view)},
      +[](gpointer state) { delete static_cast<LinkAddress*>(state); });
  gtk_overlay_add_overlay(frame.overlay, label);
  gtk_overlay_set_overlay_pass_through(frame.overlay, label, TRUE);
  gtk_widget_show(label);
  gtk_widget_set_child_visible(label, FALSE);
  // Connected with the label as the object: the handlers go when the label does.
  auto connect = [&](const char* signal, GCallback handler) {
    g_signal_connect_object(frame.view, signal, handler, label, GConnectFlags{});
  };
  connect("mouse-target-changed", G_CALLBACK(OnTargetChanged));
  connect("leave-notify-event", G_CALLBACK(OnLeave));
  connect("motion-notify-event", G_CALLBACK(OnMotion));
  connect("key-release-event", G_CALLBACK(OnKeyReleased));
  connect("button-press-event", G_CALLBACK(OnButton));
  connect("load-changed", G_CALLBACK(OnLoadChanged));
}

}  // namespace toolkit::webkit
