#include "toolkit/gtk/webkit/print.h"

#include <gtk/gtk.h>

#include <utility>

#include "toolkit/download_files.h"
#include "toolkit/error_box.h"

namespace toolkit::webkit {

namespace {

// The dialog starts with the choices of the last print of the session (printer, file).
GtkPrintSettings*& LastSettings() {
  static GtkPrintSettings* settings = nullptr;
  return settings;
}

void KeepSettings(WebKitPrintOperation* operation) {
  GtkPrintSettings* settings = webkit_print_operation_get_print_settings(operation);
  if (!settings) return;
  g_set_object(&LastSettings(), settings);
}

String FailureMessage(WebKitPrintOperation* operation, const GError* error) {
  GtkPrintSettings* settings = webkit_print_operation_get_print_settings(operation);
  const char* uri =
      settings ? gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_URI) : nullptr;
  char* file = uri ? g_filename_from_uri(uri, nullptr, nullptr) : nullptr;
  String message = file ? "The page could not be printed to " + String(file) + ": "
                        : String("The page could not be printed: ");
  g_free(file);
  return message + (error && error->message ? error->message : "unknown error");
}

void OnFailed(WebKitPrintOperation* operation, GError* error, gpointer) {
  Guarded([&] { ShowErrorBox(FailureMessage(operation, error)); });
}

// Printing to a file suggests the page's title as the name, in the download folder (GTK
// would offer output.pdf in the working folder).
GtkPrintSettings* SettingsFor(WebKitWebView* view) {
  GtkPrintSettings* settings =
      LastSettings() ? gtk_print_settings_copy(LastSettings()) : gtk_print_settings_new();
  const char* title = webkit_web_view_get_title(view);
  const char* format = gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT);
  String name = SafeDownloadName(title && *title ? title : "page") + "." +
                (format && *format ? format : "pdf");
  const char* xdg = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  String folder = DownloadFolder(xdg ? xdg : "", g_get_home_dir());
  try {
    EnsureFolder(folder);
  } catch (const EFileError&) {
    return settings;  // GTK's own suggestion then; the user can choose another folder
  }
  gchar* folderUri = g_filename_to_uri(folder.c_str(), nullptr, nullptr);
  gchar* fileUri = g_filename_to_uri((folder + "/" + name).c_str(), nullptr, nullptr);
  if (folderUri && fileUri) {
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_DIR, folderUri);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_BASENAME, name.c_str());
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, fileUri);
  }
  g_free(folderUri);
  g_free(fileUri);
  return settings;
}

void ShowDialog(WebKitWebView* view, GtkWindow* parent) {
  WebKitPrintOperation* operation = webkit_print_operation_new(view);
  GtkPrintSettings* settings = SettingsFor(view);
  webkit_print_operation_set_print_settings(operation, settings);
  g_object_unref(settings);
  g_signal_connect(operation, "failed", G_CALLBACK(OnFailed), nullptr);
  // The operation lives until its printing finished (or failed, which also finishes it).
  g_signal_connect(operation, "finished", G_CALLBACK(g_object_unref), nullptr);
  if (webkit_print_operation_run_dialog(operation, parent) == WEBKIT_PRINT_OPERATION_RESPONSE_PRINT)
    KeepSettings(operation);
  else
    g_object_unref(operation);
}

// One dialog at a time: a request made while one is asked for or showing is dropped.
bool dialogAsked = false;

gboolean RunDialog(gpointer data) {
  auto* view = static_cast<WebKitWebView*>(data);
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  if (GTK_IS_WINDOW(top)) ShowDialog(view, GTK_WINDOW(top));  // unless its window closed
  dialogAsked = false;
  return G_SOURCE_REMOVE;
}

}  // namespace

// The dialog runs a loop of its own; run from the main loop, no handler of the key or menu
// that asked for it is still on the stack while it shows. The view is kept until then.
void PrintPage(WebKitWebView* view) {
  if (std::exchange(dialogAsked, true)) return;
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, RunDialog, g_object_ref(view), g_object_unref);
}

}  // namespace toolkit::webkit
