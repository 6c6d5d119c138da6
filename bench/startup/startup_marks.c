/* Timestamps of a program's start-up, for timeline.py: loaded with LD_PRELOAD into the browser
 * or the bare program, it wraps the GTK, WebKit and GLib calls both make on the way to the
 * first page and writes one line per step to standard error:
 *
 *     startup-mark <CLOCK_MONOTONIC seconds> <step>
 *
 * Steps: gtk_init, the web context and the view made, load_uri (the first load's request),
 * each helper process WebKit spawns (network process, bwrap around the D-Bus proxy and the web
 * process), Mesa's driver loaded, the main loop entered, the first window mapped, the view's
 * first drawing, and the first load's started, committed and finished. A measuring aid only:
 * nothing of it is in the browser. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <webkit2/webkit2.h>

static void mark(const char* step, const char* detail) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  fprintf(stderr, "startup-mark %.6f %s%s%s\n", (double)now.tv_sec + (double)now.tv_nsec / 1e9,
          step, detail ? " " : "", detail ? detail : "");
}

/* The wrapped function itself, found once (stored through a void pointer, as POSIX has it). */
#define REAL(name)                      \
  static __typeof__(&name) real_##name; \
  if (!real_##name) *(void**)(&real_##name) = dlsym(RTLD_NEXT, #name)

void gtk_init(int* argc, char*** argv) {
  REAL(gtk_init);
  mark("gtk_init begin", NULL);
  real_gtk_init(argc, argv);
  mark("gtk_init end", NULL);
}

WebKitWebContext* webkit_web_context_new_with_website_data_manager(WebKitWebsiteDataManager* m) {
  REAL(webkit_web_context_new_with_website_data_manager);
  mark("context begin", NULL);
  WebKitWebContext* context = real_webkit_web_context_new_with_website_data_manager(m);
  mark("context end", NULL);
  return context;
}

WebKitWebContext* webkit_web_context_get_default(void) {
  REAL(webkit_web_context_get_default);
  static gboolean made;
  if (made) return real_webkit_web_context_get_default();
  made = TRUE;
  mark("context begin", NULL);
  WebKitWebContext* context = real_webkit_web_context_get_default();
  mark("context end", NULL);
  return context;
}

GtkWidget* webkit_web_view_new_with_context(WebKitWebContext* context) {
  REAL(webkit_web_view_new_with_context);
  mark("view begin", NULL);
  GtkWidget* view = real_webkit_web_view_new_with_context(context);
  mark("view end", NULL);
  return view;
}

static gulong load_handler, draw_handler;

static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  static const char* names[] = {"load started", "load redirected", "load committed",
                                "load finished"};
  (void)data;
  mark(names[event], NULL);
  if (event == WEBKIT_LOAD_FINISHED) g_signal_handler_disconnect(view, load_handler);
}

static gboolean on_first_draw(GtkWidget* view, cairo_t* cr, gpointer data) {
  (void)cr;
  (void)data;
  mark("view first draw", NULL);
  g_signal_handler_disconnect(view, draw_handler);
  return FALSE;
}

void webkit_web_view_load_uri(WebKitWebView* view, const gchar* uri) {
  REAL(webkit_web_view_load_uri);
  static gboolean first = TRUE;
  if (first) {
    load_handler = g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), NULL);
    draw_handler = g_signal_connect(view, "draw", G_CALLBACK(on_first_draw), NULL);
  }
  mark(first ? "load_uri begin" : "load_uri (again) begin", NULL);
  real_webkit_web_view_load_uri(view, uri);
  mark(first ? "load_uri end" : "load_uri (again) end", NULL);
  first = FALSE;
}

/* Every top-level window that is mapped once the loop runs, by its title. */
static gboolean on_map(GtkWidget* window, GdkEvent* event, gpointer data) {
  (void)event;
  (void)data;
  mark("window mapped", gtk_window_get_title(GTK_WINDOW(window)));
  return FALSE;
}

void gtk_main(void) {
  REAL(gtk_main);
  static gboolean entered;
  if (!entered) {
    entered = TRUE;
    mark("gtk_main", NULL);
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next)
      g_signal_connect(item->data, "map-event", G_CALLBACK(on_map), NULL);
    g_list_free(windows);
  }
  real_gtk_main();
}

GSubprocess* g_subprocess_launcher_spawnv(GSubprocessLauncher* launcher, const gchar* const* argv,
                                          GError** error) {
  REAL(g_subprocess_launcher_spawnv);
  const char* name = strrchr(argv[0], '/') ? strrchr(argv[0], '/') + 1 : argv[0];
  mark("spawn", name);
  return real_g_subprocess_launcher_spawnv(launcher, argv, error);
}

void* dlopen(const char* file, int flags) {
  REAL(dlopen);
  gboolean driver = file && strstr(file, "/dri/") && !strstr(file, "/tls/");
  if (driver) mark("Mesa driver load begin", strrchr(file, '/') + 1);
  void* handle = real_dlopen(file, flags);
  if (driver) mark("Mesa driver load end", strrchr(file, '/') + 1);
  return handle;
}
