#include "toolkit/gtk/webkit/spell_checking.h"

#include <gspell/gspell.h>

#include "toolkit/gtk/background_work.h"
#include "toolkit/gtk/spell_language.h"
#include "toolkit/gtk/webkit/page_frame.h"

namespace toolkit::webkit {

namespace {

constexpr guint kRetryMs = 100;  // while a dictionary of the favourites list loads

bool started = false;

// Off the UI thread: listing the dictionaries loads enchant's providers.
void FindLanguage(GTask* task, gpointer, gpointer, GCancellable*) {
  g_mutex_lock(gtk::SpellLibraryLock());
  const GspellLanguage* language = gtk::DefaultSpellLanguage();
  gchar* code = language ? g_strdup(gspell_language_get_code(language)) : nullptr;
  g_mutex_unlock(gtk::SpellLibraryLock());
  g_task_return_pointer(task, code, g_free);
}

struct Pending {
  WebKitWebContext* context;
  gchar* code;
};

// WebKit's dictionary is made on this thread; the favourites list's are made on workers, and
// the two must not be made at once.
gboolean TurnOn(gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  if (!g_mutex_trylock(gtk::SpellLibraryLock())) return G_SOURCE_CONTINUE;
  const gchar* languages[] = {pending->code, nullptr};
  webkit_web_context_set_spell_checking_languages(pending->context, languages);
  webkit_web_context_set_spell_checking_enabled(pending->context, TRUE);
  g_mutex_unlock(gtk::SpellLibraryLock());
  g_object_unref(pending->context);
  g_free(pending->code);
  delete pending;
  return G_SOURCE_REMOVE;
}

void OnLanguageFound(GObject* context, GAsyncResult* result, gpointer) {
  auto* code = static_cast<gchar*>(g_task_propagate_pointer(G_TASK(result), nullptr));
  if (!code) return;  // no dictionary installed: nothing to check with
  auto* pending = new Pending{WEBKIT_WEB_CONTEXT(g_object_ref(context)), code};
  if (TurnOn(pending) == G_SOURCE_CONTINUE) g_timeout_add(kRetryMs, TurnOn, pending);
}

gboolean OnFirstKey(GtkWidget* widget, GdkEvent*, gpointer) {
  if (started) return GDK_EVENT_PROPAGATE;
  started = true;
  WebKitWebView* view = WEBKIT_WEB_VIEW(widget);
  GTask* task = g_task_new(webkit_web_view_get_context(view), nullptr, OnLanguageFound, nullptr);
  gtk::RunCountedInThread(task, FindLanguage);
  g_object_unref(task);
  return GDK_EVENT_PROPAGATE;
}

}  // namespace

void AttachSpellChecking(PageFrame& frame) {
  if (!started) g_signal_connect(frame.view, "key-press-event", G_CALLBACK(OnFirstKey), nullptr);
}

}  // namespace toolkit::webkit
