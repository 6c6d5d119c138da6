// The list an edit suggests under itself while the user types. It is a popup window that
// takes neither the pointer nor the keyboard (GtkEntryCompletion grabs both, so the first
// click elsewhere only closes its list): the edit keeps the keys and hands the arrows, Enter
// and Escape to the list while it shows; a click elsewhere reaches its target, and the list
// closes as the focus or the window moves. The rows come from the source whenever it has them.
#include <gtk/gtk.h>

#include <memory>
#include <utility>
#include <vector>

#include "toolkit/controls.h"
#include "toolkit/error_box.h"

namespace toolkit {

namespace {

enum Column { kTitle, kText };

// A source's rows on their way to the UI thread.
struct Answer {
  std::weak_ptr<void> list;
  unsigned generation;
  std::vector<TEditSuggestion> rows;
};

}  // namespace

struct TEdit::Suggestions : std::enable_shared_from_this<TEdit::Suggestions> {
  TEdit& edit;
  GtkEntry* entry;
  TSuggestionSource source;
  GtkWidget* popup;
  GtkListStore* store;
  GtkTreeView* view;
  unsigned generation = 0;  // of the text asked about last; older answers are dropped

  Suggestions(TEdit& owner, GtkEntry* e);
  ~Suggestions();
  void Ask(const String& typed);
  void Show(const std::vector<TEditSuggestion>& rows);
  void Hide();
  bool Shown() const { return gtk_widget_get_visible(popup); }
  void Move(int step);
  void Choose(GtkTreePath* path);
  bool ChooseSelected();
};

namespace {

using Suggestions = TEdit::Suggestions;

gboolean TakeAnswer(gpointer data) {
  std::unique_ptr<Answer> answer(static_cast<Answer*>(data));
  auto list = std::static_pointer_cast<Suggestions>(answer->list.lock());
  if (list && answer->generation == list->generation) Guarded([&] { list->Show(answer->rows); });
  return G_SOURCE_REMOVE;
}

bool IsEnter(guint keyval) {
  return keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter || keyval == GDK_KEY_ISO_Enter;
}

gboolean OnEntryKey(GtkWidget*, GdkEventKey* event, Suggestions* list) {
  if (!list->Shown()) return GDK_EVENT_PROPAGATE;
  switch (event->keyval) {
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
      return list->Move(1), GDK_EVENT_STOP;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
      return list->Move(-1), GDK_EVENT_STOP;
    case GDK_KEY_Escape:
      return list->Hide(), GDK_EVENT_STOP;
    default:
      if (IsEnter(event->keyval) && list->ChooseSelected()) return GDK_EVENT_STOP;
      return GDK_EVENT_PROPAGATE;
  }
}

gboolean OnRowPressed(GtkWidget*, GdkEventButton* event, Suggestions* list) {
  GtkTreePath* path = nullptr;
  if (event->button != GDK_BUTTON_PRIMARY ||
      !gtk_tree_view_get_path_at_pos(list->view, static_cast<int>(event->x),
                                     static_cast<int>(event->y), &path, nullptr, nullptr, nullptr))
    return GDK_EVENT_STOP;
  Guarded([&] { list->Choose(path); });
  gtk_tree_path_free(path);
  return GDK_EVENT_STOP;
}

// The row under the pointer is the one Enter would choose, as in any drop-down list.
gboolean OnPointerMoved(GtkWidget*, GdkEventMotion* event, Suggestions* list) {
  GtkTreePath* path = nullptr;
  if (gtk_tree_view_get_path_at_pos(list->view, static_cast<int>(event->x),
                                    static_cast<int>(event->y), &path, nullptr, nullptr, nullptr)) {
    gtk_tree_selection_select_path(gtk_tree_view_get_selection(list->view), path);
    gtk_tree_path_free(path);
  }
  return GDK_EVENT_PROPAGATE;
}

gboolean HideOnEvent(GtkWidget*, GdkEvent*, Suggestions* list) {
  list->Hide();
  return GDK_EVENT_PROPAGATE;
}

GtkTreeView* NewRowsView(GtkListStore* store) {
  auto* view = GTK_TREE_VIEW(gtk_tree_view_new_with_model(GTK_TREE_MODEL(store)));
  gtk_tree_view_set_headers_visible(view, FALSE);
  gtk_tree_view_set_hover_selection(view, FALSE);
  gtk_widget_set_can_focus(GTK_WIDGET(view), FALSE);
  for (int column : {kTitle, kText}) {
    GtkCellRenderer* cell = gtk_cell_renderer_text_new();
    if (column == kText) g_object_set(cell, "foreground", "gray", nullptr);
    g_object_set(cell, "ellipsize", PANGO_ELLIPSIZE_END, nullptr);
    GtkTreeViewColumn* shown =
        gtk_tree_view_column_new_with_attributes("", cell, "text", column, nullptr);
    gtk_tree_view_column_set_expand(shown, column == kTitle);
    gtk_tree_view_append_column(view, shown);
  }
  gtk_widget_add_events(GTK_WIDGET(view), GDK_POINTER_MOTION_MASK);
  return view;
}

}  // namespace

Suggestions::Suggestions(TEdit& owner, GtkEntry* e)
    : edit(owner),
      entry(e),
      popup(gtk_window_new(GTK_WINDOW_POPUP)),
      store(gtk_list_store_new(2, G_TYPE_STRING, G_TYPE_STRING)),
      view(NewRowsView(store)) {
  gtk_window_set_type_hint(GTK_WINDOW(popup), GDK_WINDOW_TYPE_HINT_COMBO);
  GtkWidget* frame = gtk_frame_new(nullptr);
  gtk_container_add(GTK_CONTAINER(frame), GTK_WIDGET(view));
  gtk_container_add(GTK_CONTAINER(popup), frame);
  gtk_widget_show_all(frame);
  g_signal_connect(view, "button-press-event", G_CALLBACK(OnRowPressed), this);
  g_signal_connect(view, "motion-notify-event", G_CALLBACK(OnPointerMoved), this);
  g_signal_connect(entry, "key-press-event", G_CALLBACK(OnEntryKey), this);
  g_signal_connect(entry, "focus-out-event", G_CALLBACK(HideOnEvent), this);
  g_signal_connect(entry, "unmap-event", G_CALLBACK(HideOnEvent), this);
}

Suggestions::~Suggestions() {
  g_signal_handlers_disconnect_by_data(entry, this);
  if (GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(entry)))
    g_signal_handlers_disconnect_by_data(window, this);
  gtk_widget_destroy(popup);
  g_object_unref(store);
}

// The answer comes on the UI thread, and only while this text is still the one asked about.
void Suggestions::Ask(const String& typed) {
  const unsigned asked = ++generation;
  source(typed, [list = std::weak_ptr<void>(shared_from_this()),
                 asked](std::vector<TEditSuggestion> rows) {
    g_idle_add_full(G_PRIORITY_DEFAULT, TakeAnswer, new Answer{list, asked, std::move(rows)},
                    nullptr);
  });
}

// Under the edit, as wide as it; the window moving takes it away.
void Suggestions::Show(const std::vector<TEditSuggestion>& rows) {
  gtk_list_store_clear(store);
  if (rows.empty() || !gtk_widget_get_mapped(GTK_WIDGET(entry))) return Hide();
  for (const TEditSuggestion& row : rows)
    gtk_list_store_insert_with_values(store, nullptr, -1, kTitle, row.title.c_str(), kText,
                                      row.text.c_str(), -1);
  GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(entry));
  if (!g_signal_handler_find(window, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this))
    g_signal_connect(window, "configure-event", G_CALLBACK(HideOnEvent), this);
  gtk_window_set_transient_for(GTK_WINDOW(popup), GTK_WINDOW(window));
  GtkAllocation at;
  gtk_widget_get_allocation(GTK_WIDGET(entry), &at);
  int x = 0, y = 0;
  gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(entry)), &x, &y);
  gtk_widget_set_size_request(popup, at.width, -1);
  gtk_window_resize(GTK_WINDOW(popup), at.width, 1);  // as tall as its rows
  gtk_window_move(GTK_WINDOW(popup), x + at.x, y + at.y + at.height);
  gtk_widget_show(popup);
}

// Later answers to what was asked are not wanted either.
void Suggestions::Hide() {
  ++generation;
  gtk_widget_hide(popup);
  gtk_list_store_clear(store);
}

// Down from the last row, or up from the first, leaves none chosen (the text as typed).
void Suggestions::Move(int step) {
  const int rows = gtk_tree_model_iter_n_children(GTK_TREE_MODEL(store), nullptr);
  GtkTreeSelection* selection = gtk_tree_view_get_selection(view);
  GtkTreeModel* model = nullptr;
  GtkTreeIter iter;
  int now = -1;
  if (gtk_tree_selection_get_selected(selection, &model, &iter)) {
    GtkTreePath* path = gtk_tree_model_get_path(model, &iter);
    now = gtk_tree_path_get_indices(path)[0];
    gtk_tree_path_free(path);
  }
  int next = now < 0 ? (step > 0 ? 0 : rows - 1) : now + step;
  if (next < 0 || next >= rows) return gtk_tree_selection_unselect_all(selection);
  GtkTreePath* path = gtk_tree_path_new_from_indices(next, -1);
  gtk_tree_selection_select_path(selection, path);
  gtk_tree_view_scroll_to_cell(view, path, nullptr, FALSE, 0, 0);
  gtk_tree_path_free(path);
}

void Suggestions::Choose(GtkTreePath* path) {
  GtkTreeIter iter;
  if (!gtk_tree_model_get_iter(GTK_TREE_MODEL(store), &iter, path)) return;
  gchar* text = nullptr;
  gtk_tree_model_get(GTK_TREE_MODEL(store), &iter, kText, &text, -1);
  const String chosen = text ? text : "";
  g_free(text);
  Hide();
  edit.choosing_ = true;  // the chosen text suggests nothing
  gtk_entry_set_text(entry, chosen.c_str());
  gtk_editable_set_position(GTK_EDITABLE(entry), -1);
  edit.choosing_ = false;
}

bool Suggestions::ChooseSelected() {
  GtkTreeModel* model = nullptr;
  GtkTreeIter iter;
  if (!gtk_tree_selection_get_selected(gtk_tree_view_get_selection(view), &model, &iter))
    return false;
  GtkTreePath* path = gtk_tree_model_get_path(model, &iter);
  Choose(path);
  gtk_tree_path_free(path);
  return true;
}

void TEdit::SetSuggestionSource(TSuggestionSource source) {
  if (!suggestions_) suggestions_ = std::make_shared<Suggestions>(*this, GTK_ENTRY(NativeWidget()));
  suggestions_->source = std::move(source);
}

// Text the program sets, and the chosen suggestion's own text, suggest nothing.
void TEdit::RefillSuggestions() {
  if (settingText_ || choosing_ || !suggestions_->source) return suggestions_->Hide();
  suggestions_->Ask(Text());
}

void TEdit::HideSuggestions() {
  if (suggestions_) suggestions_->Hide();
}

}  // namespace toolkit
