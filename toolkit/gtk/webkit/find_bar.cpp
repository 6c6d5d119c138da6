#include "toolkit/gtk/webkit/find_bar.h"

#include <deque>
#include <string>

#include "toolkit/object.h"

namespace toolkit::webkit {

namespace {

constexpr char kBarKey[] = "tamlo-find-bar";
// Matches counted and highlighted at most; beyond, WebKit reports G_MAXUINT.
constexpr guint kMaxMatches = 1000;
constexpr guint32 kFindOptions =
    WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;

enum class Request { NewText, Next, Previous };

struct FindBar {
  WebKitWebView* view;
  WebKitFindController* finder;
  GtkWidget* bar;  // held, so the widgets outlive a late answer of the finder
  GtkEntry* entry;
  GtkLabel* matches;
  // WebKit answers requests in order; the index of the current match follows the answers.
  std::deque<Request> pending;
  guint count = 0;
  guint current = 0;

  ~FindBar() {
    DisconnectWithin(bar, this);
    g_object_unref(bar);
  }
};

FindBar* BarOf(WebKitWebView* view) {
  return static_cast<FindBar*>(g_object_get_data(G_OBJECT(view), kBarKey));
}

String MatchText(guint current, guint count) {
  if (count == 0) return "No matches";
  if (count == G_MAXUINT) return "More than " + std::to_string(kMaxMatches) + " matches";
  return std::to_string(current) + " of " + std::to_string(count);
}

void ShowMatches(FindBar& bar, bool found) {
  gtk_label_set_text(bar.matches, MatchText(bar.current, bar.count).c_str());
  GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(bar.entry));
  if (found)
    gtk_style_context_remove_class(style, GTK_STYLE_CLASS_ERROR);
  else
    gtk_style_context_add_class(style, GTK_STYLE_CLASS_ERROR);
}

// Searches from the start of the document for the entry's text.
void SearchText(FindBar& bar) {
  const char* text = gtk_entry_get_text(bar.entry);
  if (!*text) {
    webkit_find_controller_search_finish(bar.finder);
    ShowMatches(bar, true);
    gtk_label_set_text(bar.matches, "");  // nothing sought, nothing to count
    return;
  }
  bar.pending.push_back(Request::NewText);
  webkit_find_controller_search(bar.finder, text, kFindOptions, kMaxMatches);
}

void Step(FindBar& bar, FindDirection direction) {
  if (!*gtk_entry_get_text(bar.entry)) return;
  bool forward = direction == FindDirection::Forward;
  bar.pending.push_back(forward ? Request::Next : Request::Previous);
  if (forward)
    webkit_find_controller_search_next(bar.finder);
  else
    webkit_find_controller_search_previous(bar.finder);
}

guint MovedIndex(Request request, guint current, guint count) {
  if (count == 0 || count == G_MAXUINT) return 0;
  switch (request) {
    case Request::NewText:
      return 1;
    case Request::Next:
      return current >= count ? 1 : current + 1;
    case Request::Previous:
      return current <= 1 || current > count ? count : current - 1;
  }
  return 0;
}

// Only a new search counts the matches: WebKit answers a step with a count of one.
void OnFound(WebKitFindController*, guint count, gpointer data) {
  auto& bar = *static_cast<FindBar*>(data);
  Request request = bar.pending.empty() ? Request::NewText : bar.pending.front();
  if (!bar.pending.empty()) bar.pending.pop_front();
  if (request == Request::NewText) bar.count = count;
  bar.current = MovedIndex(request, bar.current, bar.count);
  ShowMatches(bar, true);
}

void OnNotFound(WebKitFindController*, gpointer data) {
  auto& bar = *static_cast<FindBar*>(data);
  if (!bar.pending.empty()) bar.pending.pop_front();
  bar.count = bar.current = 0;
  ShowMatches(bar, false);
}

// The page takes the focus before the bar goes, so the window never passes through having
// no focus widget at all.
void Hide(FindBar& bar) {
  gtk_widget_grab_focus(GTK_WIDGET(bar.view));
  gtk_widget_hide(bar.bar);
  webkit_find_controller_search_finish(bar.finder);
}

bool IsEnter(guint keyval) {
  return keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter || keyval == GDK_KEY_ISO_Enter;
}

gboolean OnEntryKey(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto& bar = *static_cast<FindBar*>(data);
  if (event->keyval == GDK_KEY_Escape) {
    Hide(bar);
    return GDK_EVENT_STOP;
  }
  if (!IsEnter(event->keyval)) return GDK_EVENT_PROPAGATE;
  bool backward = event->state & GDK_SHIFT_MASK;
  Step(bar, backward ? FindDirection::Backward : FindDirection::Forward);
  return GDK_EVENT_STOP;
}

void OnTextChanged(GtkSearchEntry*, gpointer data) {
  SearchText(*static_cast<FindBar*>(data));
}

void OnNext(GtkButton*, gpointer data) {
  Step(*static_cast<FindBar*>(data), FindDirection::Forward);
}

void OnPrevious(GtkButton*, gpointer data) {
  Step(*static_cast<FindBar*>(data), FindDirection::Backward);
}

void OnClose(GtkButton*, gpointer data) {
  Hide(*static_cast<FindBar*>(data));
}

// A new page in the view: its matches are those of the new document.
void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto& bar = *static_cast<FindBar*>(data);
  if (event == WEBKIT_LOAD_FINISHED && gtk_widget_get_visible(bar.bar)) SearchText(bar);
}

GtkWidget* Button(const char* label, GCallback onClick, FindBar* bar) {
  GtkWidget* button = gtk_button_new_with_label(label);
  gtk_widget_set_can_focus(button, FALSE);  // the focus stays in the entry
  g_signal_connect(button, "clicked", onClick, bar);
  return button;
}

void Pack(GtkWidget* box, GtkWidget* child, bool expand = false) {
  gtk_box_pack_start(GTK_BOX(box), child, expand, expand, 0);
  gtk_widget_show(child);
}

void Build(FindBar* bar) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_container_set_border_width(GTK_CONTAINER(box), 4);
  gtk_widget_set_no_show_all(box, TRUE);
  bar->bar = GTK_WIDGET(g_object_ref(box));
  GtkWidget* entry = gtk_search_entry_new();
  bar->entry = GTK_ENTRY(entry);
  atk_object_set_name(gtk_widget_get_accessible(entry), "Find in page");
  gtk_entry_set_width_chars(bar->entry, 30);
  bar->matches = GTK_LABEL(gtk_label_new(""));
  Pack(box, entry);
  Pack(box, GTK_WIDGET(bar->matches));
  Pack(box, Button("Previous", G_CALLBACK(OnPrevious), bar));
  Pack(box, Button("Next", G_CALLBACK(OnNext), bar));
  Pack(box, gtk_label_new(nullptr), true);
  Pack(box, Button("Close", G_CALLBACK(OnClose), bar));
  g_signal_connect(entry, "key-press-event", G_CALLBACK(OnEntryKey), bar);
  g_signal_connect(entry, "search-changed", G_CALLBACK(OnTextChanged), bar);
}

void DeleteBar(gpointer bar) {
  delete static_cast<FindBar*>(bar);
}

}  // namespace

void AttachFindBar(PageFrame& frame) {
  auto* bar = new FindBar{.view = frame.view,
                          .finder = webkit_web_view_get_find_controller(frame.view),
                          .bar = nullptr,
                          .entry = nullptr,
                          .matches = nullptr};
  Build(bar);
  gtk_box_pack_start(frame.bars, bar->bar, FALSE, FALSE, 0);
  g_signal_connect(bar->finder, "found-text", G_CALLBACK(OnFound), bar);
  g_signal_connect(bar->finder, "failed-to-find-text", G_CALLBACK(OnNotFound), bar);
  g_signal_connect(frame.view, "load-changed", G_CALLBACK(OnLoadChanged), bar);
  // Freed with the view, after its find controller, which is the view's own.
  g_object_set_data_full(G_OBJECT(frame.view), kBarKey, bar, DeleteBar);
}

// Shown again, the bar keeps its text selected for typing over and searches only when asked:
// a match found selects it in the page, which takes the primary selection, and GTK then
// unselects the entry's text.
void ShowFindBar(WebKitWebView* view) {
  FindBar* bar = BarOf(view);
  if (!bar) return;
  gtk_widget_show(bar->bar);
  gtk_widget_grab_focus(GTK_WIDGET(bar->entry));
  gtk_editable_select_region(GTK_EDITABLE(bar->entry), 0, -1);
}

void FindAgain(WebKitWebView* view, FindDirection direction) {
  FindBar* bar = BarOf(view);
  if (!bar) return;
  if (gtk_widget_get_visible(bar->bar)) return Step(*bar, direction);
  ShowFindBar(view);
  SearchText(*bar);  // the highlights went when the bar was hidden
}

}  // namespace toolkit::webkit
