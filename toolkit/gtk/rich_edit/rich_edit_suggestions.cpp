#include "toolkit/gtk/rich_edit/rich_edit_suggestions.h"

#include <gspell/gspell.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/gtk/background_work.h"
#include "toolkit/gtk/spell_language.h"

namespace toolkit::gtk {

// The worker's own checker: a dictionary is not safe to use from two threads at once, and
// the view's is used on the UI thread. One search uses it at a time; it is made and freed
// under the lock every dictionary is made and freed under, never on the UI thread.
struct SpellSuggestions::Worker {
  std::mutex inUse;
  GspellChecker* checker = nullptr;

  ~Worker() {
    if (!checker) return;
    g_mutex_lock(SpellLibraryLock());
    g_object_unref(checker);
    g_mutex_unlock(SpellLibraryLock());
  }

  std::vector<std::string> Suggestions(const GspellLanguage* language, const std::string& word) {
    std::lock_guard<std::mutex> hold(inUse);
    if (!checker || gspell_checker_get_language(checker) != language) {
      g_mutex_lock(SpellLibraryLock());
      if (checker) g_object_unref(checker);
      checker = gspell_checker_new(language);
      g_mutex_unlock(SpellLibraryLock());
    }
    std::vector<std::string> found;
    GSList* list = gspell_checker_get_suggestions(checker, word.c_str(), -1);
    for (GSList* item = list; item; item = item->next)
      found.emplace_back(static_cast<const char*>(item->data));
    g_slist_free_full(list, g_free);
    return found;
  }
};

namespace {

using Worker = SpellSuggestions::Worker;

// The word an entry's menu was opened on, kept by that menu until it is destroyed.
struct WordMenu {
  GtkTextBuffer* buffer;
  GtkTextMark* start;
  GtkTextMark* end;
  std::string word;
  GtkWidget* menu = nullptr;         // the entry's menu
  GtkWidget* placeholder = nullptr;  // what the menu says until the suggestions are there

  WordMenu(GtkTextBuffer* text, const GtkTextIter& from, const GtkTextIter& to)
      : buffer(GTK_TEXT_BUFFER(g_object_ref(text))),
        start(gtk_text_buffer_create_mark(text, nullptr, &from, TRUE)),
        end(gtk_text_buffer_create_mark(text, nullptr, &to, FALSE)) {
    gchar* shown = gtk_text_buffer_get_text(text, &from, &to, FALSE);
    word = shown;
    g_free(shown);
  }
  WordMenu(const WordMenu&) = delete;
  WordMenu& operator=(const WordMenu&) = delete;
  ~WordMenu() {
    gtk_text_buffer_delete_mark(buffer, start);
    gtk_text_buffer_delete_mark(buffer, end);
    g_object_unref(buffer);
  }
};

using WordMenuPtr = std::shared_ptr<WordMenu>;

constexpr char kWordMenuKey[] = "tamlo-spell-word";

// A search on the worker; it holds the menu weakly, so a menu closed meanwhile gets nothing.
struct Search {
  std::shared_ptr<Worker> worker;
  std::weak_ptr<WordMenu> menu;
  const GspellLanguage* language;
  std::string word;
  std::vector<std::string> found;
};

GspellChecker* CheckerOf(GtkTextBuffer* buffer) {
  return gspell_text_buffer_get_spell_checker(gspell_text_buffer_get_from_gtk_text_buffer(buffer));
}

// The word is replaced only where it still is as it was when the menu opened.
void Replace(const WordMenu& menu, const std::string& suggestion) {
  GtkTextIter start, end;
  gtk_text_buffer_get_iter_at_mark(menu.buffer, &start, menu.start);
  gtk_text_buffer_get_iter_at_mark(menu.buffer, &end, menu.end);
  gchar* now = gtk_text_buffer_get_text(menu.buffer, &start, &end, FALSE);
  const bool unchanged = menu.word == now;
  g_free(now);
  if (!unchanged) return;
  gtk_text_buffer_begin_user_action(menu.buffer);
  gtk_text_buffer_delete(menu.buffer, &start, &end);
  gtk_text_buffer_insert(menu.buffer, &start, suggestion.c_str(), -1);
  gtk_text_buffer_end_user_action(menu.buffer);
  if (GspellChecker* checker = CheckerOf(menu.buffer))
    gspell_checker_set_correction(checker, menu.word.c_str(), -1, suggestion.c_str(), -1);
}

// An entry whose activation runs `chosen` with the menu's word, while the menu is there.
template <class Chosen>
GtkWidget* WordEntry(GtkWidget* item, const WordMenuPtr& menu, Chosen chosen) {
  struct Held {
    std::weak_ptr<WordMenu> menu;
    Chosen chosen;
  };
  auto activate = +[](GtkMenuItem*, Held* held) {
    if (WordMenuPtr open = held->menu.lock()) held->chosen(*open);
  };
  auto free = +[](gpointer held, GClosure*) { delete static_cast<Held*>(held); };
  g_signal_connect_data(item, "activate", G_CALLBACK(activate), new Held{menu, std::move(chosen)},
                        free, GConnectFlags(0));
  return item;
}

GtkWidget* SuggestionItem(const WordMenuPtr& menu, const std::string& suggestion) {
  GtkWidget* label = gtk_label_new(nullptr);
  gchar* markup = g_markup_printf_escaped("<b>%s</b>", suggestion.c_str());
  gtk_label_set_markup(GTK_LABEL(label), markup);
  g_free(markup);
  gtk_widget_set_halign(label, GTK_ALIGN_START);
  GtkWidget* item = gtk_menu_item_new();
  gtk_container_add(GTK_CONTAINER(item), label);
  return WordEntry(item, menu, [suggestion](const WordMenu& word) { Replace(word, suggestion); });
}

GtkWidget* Unavailable(const char* text) {
  GtkWidget* item = gtk_menu_item_new_with_label(text);
  gtk_widget_set_sensitive(item, FALSE);
  return item;
}

// Ten suggestions a menu, the rest under More…, as gspell lists them.
void PutSuggestions(const WordMenuPtr& menu, const std::vector<std::string>& found) {
  if (found.empty()) {
    GtkWidget* none = Unavailable(g_dgettext("gspell-1", "(no suggested words)"));
    gtk_widget_show(none);
    gtk_menu_shell_prepend(GTK_MENU_SHELL(menu->menu), none);
    return;
  }
  GtkWidget* shell = menu->menu;
  int position = 0;
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (i > 0 && i % 10 == 0) {
      GtkWidget* separator = gtk_separator_menu_item_new();
      GtkWidget* more = gtk_menu_item_new_with_mnemonic(g_dgettext("gspell-1", "_More…"));
      gtk_widget_show(separator);
      gtk_widget_show(more);
      gtk_menu_shell_insert(GTK_MENU_SHELL(shell), separator, position++);
      gtk_menu_shell_insert(GTK_MENU_SHELL(shell), more, position);
      shell = gtk_menu_new();
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(more), shell);
      position = 0;
    }
    GtkWidget* item = SuggestionItem(menu, found[i]);
    gtk_widget_show_all(item);
    gtk_menu_shell_insert(GTK_MENU_SHELL(shell), item, position++);
  }
}

void FindOnWorker(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* search = static_cast<Search*>(data);
  if (!search->menu.expired())
    search->found = search->worker->Suggestions(search->language, search->word);
  search->worker.reset();  // its last holder may be this search: let it go here
  g_task_return_boolean(task, TRUE);
}

// A menu on the screen keeps the size it was shown at, the placeholder's, and would hold what
// came later beyond its scroll arrow: its window takes the new size, then its place is found
// again (moved or shrunk to stay on the screen).
void Regrow(GtkWidget* shell) {
  GtkWidget* window = gtk_widget_get_toplevel(shell);
  if (!GTK_IS_WINDOW(window) || !gtk_widget_get_mapped(window)) return;
  GtkRequisition natural;
  gtk_widget_get_preferred_size(window, nullptr, &natural);
  gdk_window_resize(gtk_widget_get_window(window), natural.width, natural.height);
  gtk_menu_reposition(GTK_MENU(shell));
}

void OnFound(GObject*, GAsyncResult* result, gpointer) {
  auto* search = static_cast<Search*>(g_task_get_task_data(G_TASK(result)));
  WordMenuPtr menu = search->menu.lock();
  if (!menu) return;  // closed meanwhile
  gtk_widget_destroy(std::exchange(menu->placeholder, nullptr));
  PutSuggestions(menu, search->found);
  Regrow(menu->menu);
}

gboolean StartOnWorker(gpointer search) {
  GTask* task = g_task_new(nullptr, nullptr, OnFound, nullptr);
  g_task_set_task_data(task, search, [](gpointer held) { delete static_cast<Search*>(held); });
  RunCountedInThread(task, FindOnWorker);
  g_object_unref(task);
  return G_SOURCE_REMOVE;
}

// The search starts once the menu is on the screen: a worker busy with the dictionary would
// otherwise share the cores with the menu's showing.
void StartSearch(const std::shared_ptr<Worker>& worker, const WordMenuPtr& menu,
                 const GspellLanguage* language) {
  g_idle_add_full(G_PRIORITY_LOW, StartOnWorker, new Search{worker, menu, language, menu->word, {}},
                  nullptr);
}

// The menu keeps its word until it is destroyed; a search that ends later finds it gone.
GtkWidget* NewWordMenu(const WordMenuPtr& menu) {
  GtkWidget* shell = gtk_menu_new();
  menu->menu = shell;
  g_object_set_data_full(G_OBJECT(shell), kWordMenuKey, new WordMenuPtr(menu),
                         [](gpointer held) { delete static_cast<WordMenuPtr*>(held); });
  g_signal_connect(shell, "destroy", G_CALLBACK(+[](GtkWidget* destroyed, gpointer) {
                     g_object_set_data(G_OBJECT(destroyed), kWordMenuKey, nullptr);
                   }),
                   nullptr);
  return shell;
}

void FreeOnWorker(GTask*, gpointer, gpointer worker, GCancellable*) {
  delete static_cast<std::shared_ptr<Worker>*>(worker);
}

}  // namespace

SpellSuggestions::SpellSuggestions() : worker_(std::make_shared<Worker>()) {}

SpellSuggestions::~SpellSuggestions() {
  GTask* task = g_task_new(nullptr, nullptr, nullptr, nullptr);
  g_task_set_task_data(task, new std::shared_ptr<Worker>(std::move(worker_)), nullptr);
  RunCountedInThread(task, FreeOnWorker);
  g_object_unref(task);
}

GtkWidget* SpellSuggestions::MenuEntry(GtkTextBuffer* buffer, const GtkTextIter& start,
                                       const GtkTextIter& end, const GspellLanguage* language) {
  auto menu = std::make_shared<WordMenu>(buffer, start, end);
  GtkWidget* shell = NewWordMenu(menu);
  menu->placeholder = Unavailable("(looking for suggestions…)");
  gtk_menu_shell_append(GTK_MENU_SHELL(shell), menu->placeholder);
  gtk_menu_shell_append(GTK_MENU_SHELL(shell), gtk_separator_menu_item_new());
  gtk_menu_shell_append(
      GTK_MENU_SHELL(shell),
      WordEntry(gtk_menu_item_new_with_mnemonic(g_dgettext("gspell-1", "_Ignore All")), menu,
                [](const WordMenu& word) {
                  if (GspellChecker* checker = CheckerOf(word.buffer))
                    gspell_checker_add_word_to_session(checker, word.word.c_str(), -1);
                }));
  gtk_menu_shell_append(GTK_MENU_SHELL(shell),
                        WordEntry(gtk_menu_item_new_with_mnemonic(g_dgettext("gspell-1", "_Add")),
                                  menu, [](const WordMenu& word) {
                                    if (GspellChecker* checker = CheckerOf(word.buffer))
                                      gspell_checker_add_word_to_personal(checker,
                                                                          word.word.c_str(), -1);
                                  }));
  GtkWidget* entry =
      gtk_menu_item_new_with_mnemonic(g_dgettext("gspell-1", "_Spelling Suggestions…"));
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(entry), shell);
  gtk_widget_show_all(entry);
  StartSearch(worker_, menu, language);
  return entry;
}

}  // namespace toolkit::gtk
