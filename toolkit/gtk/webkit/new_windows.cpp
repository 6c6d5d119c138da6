#include "toolkit/gtk/webkit/new_windows.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "toolkit/gtk/webkit/blocked_windows.h"
#include "toolkit/gtk/webkit/page_frame.h"
#include "toolkit/gtk/webkit/user_navigation.h"
#include "toolkit/page_address.h"
#include "toolkit/window_requests.h"

namespace toolkit::webkit {

namespace {

constexpr char kRequestsKey[] = "tamlo-window-requests";
constexpr char kMenuTargetsKey[] = "tamlo-menu-targets";
// A size for a window whose page gave none.
constexpr int kDefaultWidth = 1024;
constexpr int kDefaultHeight = 768;
// For a link's target WebKit reports a new view's first size, 100 x 100 (measured), as the
// requested one; a window that small is no size a page means either.
constexpr int kSmallestRequested = 101;

// The user's clicks and keys on any view, numbered: the number a window request finds is the
// gesture it came from.
std::uint64_t lastInput = 0;

// What the last context menu of a view was opened on (a link, an image, a video), kept until
// the next click or key there: WebKit reports the menu's "Open ... in New Window" as a request
// without a gesture.
struct MenuTargets {
  std::vector<String> uris;
};

MenuTargets& MenuTargetsOf(WebKitWebView* view) {
  return *static_cast<MenuTargets*>(g_object_get_data(G_OBJECT(view), kMenuTargetsKey));
}

gboolean OnInput(GtkWidget* view, GdkEvent*, gpointer) {
  ++lastInput;
  MenuTargetsOf(WEBKIT_WEB_VIEW(view)).uris.clear();
  return GDK_EVENT_PROPAGATE;
}

gboolean OnContextMenu(WebKitWebView* view, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult* hit,
                       gpointer) {
  MenuTargets& targets = MenuTargetsOf(view);
  for (const char* uri :
       {webkit_hit_test_result_get_link_uri(hit), webkit_hit_test_result_get_image_uri(hit),
        webkit_hit_test_result_get_media_uri(hit)})
    if (uri) targets.uris.emplace_back(uri);
  return FALSE;
}

// The gesture a request came with; the context menu's entries are the user's own.
std::uint64_t GestureOf(WebKitWebView* opener, WebKitNavigationAction* action) {
  if (webkit_navigation_action_is_user_gesture(action)) return lastInput;
  std::vector<String>& menu = MenuTargetsOf(opener).uris;
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (!uri || std::find(menu.begin(), menu.end(), uri) == menu.end()) return 0;
  menu.clear();
  return ++lastInput;
}

WindowRequests& RequestsOf(WebKitWebView* view) {
  return *static_cast<WindowRequests*>(g_object_get_data(G_OBJECT(view), kRequestsKey));
}

void OnTitle(WebKitWebView* view, GParamSpec*, gpointer window) {
  const char* title = webkit_web_view_get_title(view);
  gtk_window_set_title(GTK_WINDOW(window), title ? title : "");
}

// window.close() of the page, or of a script of its opener, or Ctrl+W once the page let go.
void OnClose(WebKitWebView*, gpointer window) {
  gtk_widget_destroy(GTK_WIDGET(window));
}

gboolean OnWindowKey(GtkWidget*, GdkEventKey* event, gpointer view) {
  constexpr guint kModifiers = GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK;
  if ((event->state & kModifiers) != GDK_CONTROL_MASK ||
      gdk_keyval_to_lower(event->keyval) != GDK_KEY_w)
    return GDK_EVENT_PROPAGATE;
  webkit_web_view_try_close(WEBKIT_WEB_VIEW(view));  // the page may ask first
  return GDK_EVENT_STOP;
}

// The close box asks the page first, as Ctrl+W does; a page whose web process no longer
// answers would never let go, and is closed at once.
gboolean OnWindowDelete(GtkWidget*, GdkEvent*, gpointer view) {
  if (!webkit_web_view_get_is_web_process_responsive(WEBKIT_WEB_VIEW(view))) return FALSE;
  webkit_web_view_try_close(WEBKIT_WEB_VIEW(view));
  return TRUE;
}

// --- the address line -----------------------------------------------------------------------

constexpr char kLineKey[] = "tamlo-address-line";

struct AddressLine {
  GtkWidget* sign;  // shown for a page that is not secure
  GtkLabel* address;
};

bool ShownSecurely(WebKitWebView* view, const AddressParts& parts) {
  GTlsCertificateFlags errors{};
  if (!parts.secureScheme) return false;
  return !webkit_web_view_get_tls_info(view, nullptr, &errors) || errors == 0;
}

void ShowAddress(WebKitWebView* view, GtkWidget* widget) {
  auto* line = static_cast<AddressLine*>(g_object_get_data(G_OBJECT(widget), kLineKey));
  const char* uri = webkit_web_view_get_uri(view);
  AddressParts parts = SplitAddress(uri ? uri : "");
  char* markup = g_markup_printf_escaped("%s<b>%s</b>%s", parts.before.c_str(), parts.host.c_str(),
                                         parts.after.c_str());
  gtk_label_set_markup(line->address, markup);
  g_free(markup);
  gtk_widget_set_visible(line->sign, !ShownSecurely(view, parts));
}

void OnUri(WebKitWebView* view, GParamSpec*, gpointer line) {
  ShowAddress(view, GTK_WIDGET(line));
}

// The certificate is known once the page commits.
void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer line) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  ShowAddress(view, GTK_WIDGET(line));
  // A page whose window has a web process of its own (rel=noopener) sometimes never showed
  // its first paint: the view stayed grey until resized (4 to 13 of 20 windows in a row).
  // Drawing the view once the page has committed takes its paints up (none in 60 windows).
  gtk_widget_queue_draw(GTK_WIDGET(view));
}

// Read-only: the page's address, the host in bold, and a sign for a page that is not secure.
GtkWidget* NewAddressLine(WebKitWebView* view) {
  auto* line = new AddressLine;
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_container_set_border_width(GTK_CONTAINER(box), 4);
  line->sign = gtk_label_new(nullptr);
  gtk_label_set_markup(GTK_LABEL(line->sign), "<b>Not secure</b>");
  line->address = GTK_LABEL(gtk_label_new(nullptr));
  gtk_label_set_ellipsize(line->address, PANGO_ELLIPSIZE_END);
  gtk_label_set_selectable(line->address, TRUE);
  gtk_widget_set_can_focus(GTK_WIDGET(line->address), FALSE);
  gtk_label_set_xalign(line->address, 0);
  atk_object_set_name(gtk_widget_get_accessible(GTK_WIDGET(line->address)), "Address");
  gtk_box_pack_start(GTK_BOX(box), line->sign, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(line->address), TRUE, TRUE, 0);
  gtk_widget_show_all(box);
  gtk_widget_set_no_show_all(line->sign, TRUE);
  g_object_set_data_full(
      G_OBJECT(box), kLineKey, line,
      +[](gpointer data) { delete static_cast<AddressLine*>(data); });
  // Connected with the line as the object: the handlers go when the line does.
  g_signal_connect_object(view, "notify::uri", G_CALLBACK(OnUri), box, GConnectFlags{});
  g_signal_connect_object(view, "load-changed", G_CALLBACK(OnLoadChanged), box, GConnectFlags{});
  ShowAddress(view, box);
  return box;
}

// --- the window -----------------------------------------------------------------------------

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

// The address line on top, then the page in its frame, with every feature of the main pane.
GtkWindow* NewPageWindow(WebKitWebView* view, WebKitWebView* opener) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  CopyIcon(GTK_WINDOW(window), GTK_WIDGET(opener));
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  PageFrame frame = MakePageFrame(view);
  gtk_box_pack_start(GTK_BOX(box), NewAddressLine(view), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), frame.root, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  gtk_widget_show(box);
  OnTitle(view, nullptr, window);
  g_signal_connect_object(view, "notify::title", G_CALLBACK(OnTitle), window, GConnectFlags{});
  g_signal_connect_object(view, "close", G_CALLBACK(OnClose), window, GConnectFlags{});
  g_signal_connect(window, "key-press-event", G_CALLBACK(OnWindowKey), view);
  g_signal_connect(window, "delete-event", G_CALLBACK(OnWindowDelete), view);
  return GTK_WINDOW(window);
}

void OnReadyToShow(WebKitWebView* view, gpointer opener) {
  // A window opened from the context menu hears ready-to-show twice: it gets one window,
  // and the opener is released once.
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(OnReadyToShow), opener);
  GtkWindow* window = NewPageWindow(view, WEBKIT_WEB_VIEW(opener));
  g_object_unref(opener);
  ApplyRequestedSize(window, view);
  gtk_widget_show(GTK_WIDGET(window));
}

// --- requests -------------------------------------------------------------------------------

const char* RequestedUri(WebKitNavigationAction* action) {
  return webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
}

// The new view shares the opener's web process, session, settings and page scripts (WebKit
// gives a related view the opener's user content whatever it is given); it is put in its
// window once WebKit has given it the page's window features. A request that may not open a
// window is refused and shown in the opener's bar.
GtkWidget* OnCreate(WebKitWebView* opener, WebKitNavigationAction* action, gpointer) {
  if (!RequestsOf(opener).Admit(GestureOf(opener, action), SiteAllowsWindows(opener))) {
    NoteBlockedWindow(opener, RequestedUri(action));
    return nullptr;
  }
  GtkWidget* view = webkit_web_view_new_with_related_view(opener);
  g_signal_connect(view, "ready-to-show", G_CALLBACK(OnReadyToShow), g_object_ref(opener));
  return view;
}

// A middle click, Ctrl+click or Shift+click on a link is the user's own request for a window.
bool AsksForNewWindow(WebKitNavigationAction* action) {
  constexpr guint kMiddleButton = 2;
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED)
    return false;
  return webkit_navigation_action_get_mouse_button(action) == kMiddleButton ||
         (webkit_navigation_action_get_modifiers(action) & (GDK_CONTROL_MASK | GDK_SHIFT_MASK));
}

gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  if (!AsksForNewWindow(action)) return FALSE;
  webkit_policy_decision_ignore(decision);
  OpenInNewWindow(view, RequestedUri(action));
  return TRUE;
}

void OnPageChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_COMMITTED) RequestsOf(view).NewPage();
}

}  // namespace

void AttachNewWindows(PageFrame& frame) {
  g_object_set_data_full(
      G_OBJECT(frame.view), kRequestsKey, new WindowRequests,
      +[](gpointer data) { delete static_cast<WindowRequests*>(data); });
  // Window requests without a gesture reach "create" too, to be refused there and shown.
  webkit_settings_set_javascript_can_open_windows_automatically(
      webkit_web_view_get_settings(frame.view), TRUE);
  g_signal_connect(frame.view, "create", G_CALLBACK(OnCreate), nullptr);
  g_signal_connect(frame.view, "decide-policy", G_CALLBACK(OnDecidePolicy), nullptr);
  g_signal_connect(frame.view, "load-changed", G_CALLBACK(OnPageChanged), nullptr);
  g_object_set_data_full(
      G_OBJECT(frame.view), kMenuTargetsKey, new MenuTargets,
      +[](gpointer data) { delete static_cast<MenuTargets*>(data); });
  g_signal_connect(frame.view, "context-menu", G_CALLBACK(OnContextMenu), nullptr);
  g_signal_connect(frame.view, "button-press-event", G_CALLBACK(OnInput), nullptr);
  g_signal_connect(frame.view, "key-press-event", G_CALLBACK(OnInput), nullptr);
}

void OpenInNewWindow(WebKitWebView* from, const char* uri) {
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_related_view(from));
  GtkWindow* window = NewPageWindow(view, from);
  gtk_window_set_default_size(window, kDefaultWidth, kDefaultHeight);
  gtk_widget_show(GTK_WIDGET(window));
  LoadForUser(view, uri);
}

}  // namespace toolkit::webkit
