/* The yardstick for the browser's start-up: a maximised GTK 3 window holding nothing but a
 * WebKitGTK view, with the engine set up as the browser sets it up (web-process sandbox on),
 * loading the address given as the last argument. With --no-compositing the view never uses
 * accelerated compositing, the choice the browser makes on a machine without a GPU; without
 * it the engine keeps its own default. It stops when the window is closed or the process
 * receives a signal. */
#include <gtk/gtk.h>
#include <string.h>
#include <webkit2/webkit2.h>

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  gboolean no_compositing = argc == 3 && strcmp(argv[1], "--no-compositing") == 0;
  if (argc != 2 && !no_compositing) {
    g_printerr("usage: %s [--no-compositing] URL\n", argv[0]);
    return 2;
  }
  const char* url = argv[argc - 1];

  /* Off by default in this API; it must be set before the first web process starts. */
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_set_sandbox_enabled(context, TRUE);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare-engine");
  gtk_window_maximize(GTK_WINDOW(window));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

  GtkWidget* view = webkit_web_view_new_with_context(context);
  if (no_compositing)
    webkit_settings_set_hardware_acceleration_policy(
        webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
        WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);

  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
