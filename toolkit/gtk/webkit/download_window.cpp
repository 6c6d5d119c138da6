/*
 * Keeps one window listing the session's downloads and gives each download a row that its owner
 * drives. TheList makes the window on first use and keeps it, and the other functions reach the
 * window through that list. DownloadRow::Add builds a row and shows the window; the owner then
 * reports progress and ends with ShowDone, ShowFailed or ShowCancelled, which share Finish.
 * ShowDone stores the path that the Open and Show in Folder handlers read, so those buttons stay
 * hidden until then.
 */
#include "toolkit/gtk/webkit/download_window.h"

#include <gio/gio.h>

#include <algorithm>

#include "toolkit/download_files.h"
#include "toolkit/error_box.h"
#include "toolkit/file_io.h"
#include "toolkit/gtk/webkit/engine_environment.h"

namespace toolkit::webkit {

namespace {

// PlaceNear also reckons with this size, not with one the user has since dragged the window to.
constexpr int kWidth = 560, kHeight = 320;

GtkListBox* TheList() {
  static GtkListBox* list = nullptr;
  if (list) return list;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Downloads");
  gtk_window_set_default_size(GTK_WINDOW(window), kWidth, kHeight);
  // Destroying the window on close would leave the static list pointer, and the widgets each row
  // points to, dangling.
  g_signal_connect(window, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
  GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER,
                                 GTK_POLICY_AUTOMATIC);
  list = GTK_LIST_BOX(gtk_list_box_new());
  gtk_list_box_set_selection_mode(list, GTK_SELECTION_NONE);
  atk_object_set_name(gtk_widget_get_accessible(GTK_WIDGET(list)), "Downloads");
  GtkWidget* none = gtk_label_new("No downloads in this session yet.");
  // Shown by itself, as the placeholder is not a row that the show_all below would visit.
  gtk_widget_show(none);
  gtk_list_box_set_placeholder(list, none);
  gtk_container_add(GTK_CONTAINER(scroller), GTK_WIDGET(list));
  gtk_container_add(GTK_CONTAINER(window), scroller);
  // Only the contents are shown: the window stays hidden until ShowTheWindow, which places it only
  // when it finds it hidden.
  gtk_widget_show_all(scroller);
  return list;
}

// The frame includes the window manager's borders and title bar. `top` must be realized, or it has
// no GdkWindow to ask.
GdkRectangle FrameOf(GtkWidget* top) {
  GdkRectangle frame{};
  gdk_window_get_frame_extents(gtk_widget_get_window(top), &frame);
  return frame;
}

// Where the page starts on the screen: the browser's toolbar and address box are above it.
int PageTop(GtkWidget* view) {
  int x = 0, y = 0;
  gdk_window_get_origin(gtk_widget_get_window(view), &x, &y);
  GtkAllocation allocation;
  gtk_widget_get_allocation(view, &allocation);
  // A widget without a window of its own reports its parent's, so its offset inside that one has
  // to be added.
  return gtk_widget_get_has_window(view) ? y : y + allocation.y;
}

// Beside the browser window where the screen has room, right first; else centred on it, but
// no higher than its page, so the toolbar stays in sight.
void PlaceNear(GtkWindow* window, GtkWidget* view) {
  GtkWidget* top = view ? gtk_widget_get_toplevel(view) : nullptr;
  // Without a realized view there is nothing to measure, and the window manager chooses the place.
  if (!top || !gtk_widget_get_realized(top) || !gtk_widget_get_realized(view)) return;
  GdkWindow* gdkTop = gtk_widget_get_window(top);
  GdkRectangle area;
  gdk_monitor_get_workarea(
      gdk_display_get_monitor_at_window(gdk_window_get_display(gdkTop), gdkTop), &area);
  GdkRectangle frame = FrameOf(top);
  int x = frame.x + (frame.width - kWidth) / 2;
  int y = std::max(frame.y + (frame.height - kHeight) / 2, PageTop(view));
  // On a work area 0 to 1920 wide, a browser at x 100 and 1200 wide ends at 1300; 1300 + 560 =
  // 1860 fits, so x is 1300. At 1400 wide neither side fits (2060 is too far right, -460 too far
  // left), and the centred x stays: 100 + (1400 - 560) / 2 = 520.
  if (frame.x + frame.width + kWidth <= area.x + area.width) {
    x = frame.x + frame.width;
    y = std::max(frame.y, area.y);
  } else if (frame.x - kWidth >= area.x) {
    x = frame.x - kWidth;
    y = std::max(frame.y, area.y);
  }
  gtk_window_move(window, x, y);
}

void ShowTheWindow(GtkWidget* view) {
  GtkWindow* window = GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(TheList())));
  // A window already on screen is only raised, so it stays where the user moved it.
  if (!gtk_widget_get_visible(GTK_WIDGET(window))) PlaceNear(window, view);
  gtk_window_present(window);
}

bool HasRows() {
  GList* rows = gtk_container_get_children(GTK_CONTAINER(TheList()));
  bool any = rows != nullptr;
  // Frees the list cells only; the rows belong to the list box.
  g_list_free(rows);
  return any;
}

bool listMade = false;  // whether the window exists: a menu must not make it

void OnShowDownloads(GSimpleAction*, GVariant*, gpointer view) {
  Guarded([&] { ShowDownloadsWindow(GTK_WIDGET(view)); });
}

// The ellipsis in the middle keeps both the start of a long name and its extension readable.
GtkLabel* NewLabel(const String& text) {
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_MIDDLE);
  gtk_widget_set_hexpand(label, TRUE);
  return GTK_LABEL(label);
}

GtkWidget* NewButton(const char* caption, GCallback clicked, gpointer self) {
  GtkWidget* button = gtk_button_new_with_label(caption);
  g_signal_connect(button, "clicked", clicked, self);
  gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
  return button;
}

String Reason(GError* error) {
  return error && error->message ? String(error->message) : String("unknown reason");
}

// Opens `uri` with the desktop's handler for it; a failure reaches the error box.
void OpenWithDesktop(const String& uri, const String& path) {
  GError* error = nullptr;
  GdkAppLaunchContext* context = gdk_display_get_app_launch_context(gdk_display_get_default());
  // Has to precede the launch, which takes the new program's environment from this context.
  LeaveOutEngineEnvironment(G_APP_LAUNCH_CONTEXT(context));
  gboolean opened =
      g_app_info_launch_default_for_uri(uri.c_str(), G_APP_LAUNCH_CONTEXT(context), &error);
  g_object_unref(context);
  if (opened) return;
  String message = EFileError("open", path, 0, Reason(error)).what();
  g_clear_error(&error);
  ShowErrorBox(message);
}

// Empty when the path cannot be made a URI, as when it is not absolute.
String UriOf(const String& path) {
  char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  String text = uri ? uri : "";
  g_free(uri);
  return text;
}

String FolderOf(const String& path) {
  char* folder = g_path_get_dirname(path.c_str());
  String text = folder;
  g_free(folder);
  return text;
}

String NameOf(const String& path) {
  char* name = g_path_get_basename(path.c_str());
  String text = name;
  g_free(name);
  return text;
}

void OpenFolderOf(const String& path) {
  OpenWithDesktop(UriOf(FolderOf(path)), FolderOf(path));
}

// The desktop's file manager shows the file selected in its folder; without one (no such
// service on the session bus) the folder opens with its handler.
void OnShownInFileManager(GObject* bus, GAsyncResult* result, gpointer data) {
  // The copy OnShowInFolder made for this call, deleted below whether the call succeeded or not.
  auto* path = static_cast<String*>(data);
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
  if (reply) g_variant_unref(reply);
  if (error) {
    g_error_free(error);
    Guarded([&] { OpenFolderOf(*path); });
  }
  delete path;
}

}  // namespace

DownloadRow* DownloadRow::Add(const String& name, std::function<void()> cancel, GtkWidget* view) {
  auto* row = new DownloadRow;
  row->cancel_ = std::move(cancel);
  row->name_ = NewLabel(name);
  row->bar_ = GTK_PROGRESS_BAR(gtk_progress_bar_new());
  row->status_ = NewLabel("Starting");
  row->cancelButton_ = NewButton("Cancel", G_CALLBACK(OnCancel), row);
  row->openButton_ = NewButton("Open", G_CALLBACK(OnOpen), row);
  row->folderButton_ = NewButton("Show in Folder", G_CALLBACK(OnShowInFolder), row);
  GtkWidget* grid = gtk_grid_new();
  g_object_set(grid, "margin", 8, "row-spacing", 4, "column-spacing", 8, nullptr);
  gtk_grid_attach(GTK_GRID(grid), GTK_WIDGET(row->name_), 0, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), GTK_WIDGET(row->bar_), 0, 1, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), GTK_WIDGET(row->status_), 0, 2, 1, 1);
  GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
  for (GtkWidget* button : {row->cancelButton_, row->openButton_, row->folderButton_})
    gtk_box_pack_start(GTK_BOX(buttons), button, FALSE, FALSE, 0);
  gtk_grid_attach(GTK_GRID(grid), buttons, 1, 0, 1, 3);
  gtk_widget_show_all(grid);
  // Hidden after show_all, which would otherwise show them again.
  gtk_widget_hide(row->openButton_);
  gtk_widget_hide(row->folderButton_);
  gtk_container_add(GTK_CONTAINER(TheList()), grid);
  // The list box wraps the grid in a row widget of its own; ShowName needs that row for the
  // accessible name, so it is called only after this.
  row->row_ = gtk_widget_get_parent(grid);
  row->ShowName(name);
  listMade = true;
  ShowTheWindow(view);
  return row;
}

void ShowDownloadsWindow(GtkWidget* view) {
  ShowTheWindow(view);
}

void AddDownloadsEntry(WebKitWebView* view, WebKitContextMenu* menu) {
  // listMade is tested first because HasRows goes through TheList, which would make the window.
  if (!listMade || !HasRows()) return;
  GSimpleAction* action = g_simple_action_new("tamlo-show-downloads", nullptr);
  // Tied to the view's life: once the view is gone, the handler is no longer called with it.
  g_signal_connect_object(action, "activate", G_CALLBACK(OnShowDownloads), view,
                          static_cast<GConnectFlags>(0));
  webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
  webkit_context_menu_append(menu, webkit_context_menu_item_new_from_gaction(
                                       G_ACTION(action), "Show _Downloads", nullptr));
  g_object_unref(action);
}

void DownloadRow::ShowProgress(std::uint64_t received, std::uint64_t total, double bytesPerSecond) {
  // A total of 0 means the length is unknown, so the bar only pulses; with 25 of 100 bytes
  // received it stands at 0.25.
  if (total > 0)
    gtk_progress_bar_set_fraction(bar_, static_cast<double>(received) / static_cast<double>(total));
  else
    gtk_progress_bar_pulse(bar_);
  gtk_label_set_text(status_, ProgressText(received, total, bytesPerSecond).c_str());
}

void DownloadRow::ShowName(const String& name) {
  gtk_label_set_text(name_, name.c_str());
  atk_object_set_name(gtk_widget_get_accessible(row_), name.c_str());
}

void DownloadRow::Finish(const String& status) {
  gtk_label_set_text(status_, status.c_str());
  // The callback behind Cancel refers to the running download, which may be gone once it has
  // ended, so the button must go with it.
  gtk_widget_hide(cancelButton_);
}

void DownloadRow::ShowDone(const String& path, std::uint64_t size) {
  path_ = path;
  // The saved file's name can differ from the one the row started with.
  ShowName(NameOf(path));
  gtk_progress_bar_set_fraction(bar_, 1);
  Finish("Done, " + FormatSize(size));
  gtk_widget_show(openButton_);
  gtk_widget_show(folderButton_);
}

void DownloadRow::ShowFailed(const String& reason) {
  Finish("Failed: " + reason);
}

void DownloadRow::ShowCancelled() {
  Finish("Cancelled");
}

// Leaves the row as it is: the status changes when the owner reports the end through
// ShowCancelled.
void DownloadRow::OnCancel(GtkButton*, gpointer self) {
  Guarded([&] { static_cast<DownloadRow*>(self)->cancel_(); });
}

void DownloadRow::OnOpen(GtkButton*, gpointer self) {
  auto* row = static_cast<DownloadRow*>(self);
  Guarded([&] { OpenWithDesktop(UriOf(row->path_), row->path_); });
}

void DownloadRow::OnShowInFolder(GtkButton*, gpointer self) {
  auto* row = static_cast<DownloadRow*>(self);
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) {
    Guarded([&] { OpenFolderOf(row->path_); });
    return;
  }
  const char* uris[] = {nullptr, nullptr};
  String uri = UriOf(row->path_);
  uris[0] = uri.c_str();
  // The call returns at once and waits up to 5 seconds for its answer. The URI is copied into the
  // message, while the path goes along as a heap copy for the fallback, since the answer arrives
  // after this function has returned.
  g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems",
                         g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
                         nullptr, OnShownInFileManager, new String(row->path_));
  g_object_unref(bus);
}

}  // namespace toolkit::webkit
