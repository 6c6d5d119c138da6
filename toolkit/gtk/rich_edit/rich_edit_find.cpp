#include "toolkit/gtk/rich_edit/rich_edit_find.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <utility>

#include "toolkit/gtk/rich_edit/rich_edit_text_copy.h"

namespace toolkit::gtk {

namespace {

constexpr char kFindKey[] = "tamlo-list-find";
// Edits while the bar shows are counted again once the typing in the list pauses.
constexpr guint kRecountAfterEditMs = 150;

bool IsContinuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The matches of `needle`, stopping early (with what was found) once `stop` says so.
std::vector<int> FindAllUntil(std::string_view haystack, std::string_view needle,
                              const std::function<bool()>& stop) {
  std::vector<int> offsets;
  if (needle.empty()) return offsets;
  std::size_t counted = 0;  // bytes whose characters are counted
  int characters = 0;
  std::size_t at = 0;
  while (true) {
    const void* found =
        memmem(haystack.data() + at, haystack.size() - at, needle.data(), needle.size());
    if (!found) break;
    const std::size_t position = static_cast<const char*>(found) - haystack.data();
    for (; counted < position; ++counted) characters += !IsContinuation(haystack[counted]);
    offsets.push_back(characters);
    at = position + 1;
    while (at < haystack.size() && IsContinuation(haystack[at])) ++at;
    if (offsets.size() % 4096 == 0 && stop && stop()) break;
  }
  return offsets;
}

// What the worker threads share with the bar. `bar` is read and cleared on the UI thread
// only: an answer that comes after the bar went is dropped.
struct Channel {
  void* bar = nullptr;
  std::atomic<unsigned> latest{0};  // the count wanted now; the others stop early
};

struct Counted {
  std::shared_ptr<Channel> channel;
  unsigned generation;
  std::vector<int> matches;
};

struct ListFind {
  GtkTextView* view;
  GtkTextBuffer* buffer;
  GtkWidget* bar = nullptr;  // held, made at the first Ctrl+F
  GtkEntry* entry = nullptr;
  GtkLabel* count = nullptr;
  GtkTextMark* mark = nullptr;
  std::shared_ptr<Channel> channel = std::make_shared<Channel>();
  // The document's text as it was last copied, folded on another thread; `copy` while the
  // copying is under way (it starts again by itself at each change meanwhile).
  std::shared_future<std::shared_ptr<const std::string>> text;
  std::unique_ptr<SlicedTextCopy> copy;
  bool stale = true;
  unsigned generation = 0;
  std::vector<int> matches;
  int needleLength = 0;  // in characters
  int current = -1;
  guint recountSource = 0;

  ~ListFind() {
    channel->bar = nullptr;
    if (recountSource) g_source_remove(recountSource);
    g_signal_handlers_disconnect_by_data(buffer, this);
    gtk_text_buffer_delete_mark(buffer, mark);
    g_object_unref(buffer);
    if (bar) g_object_unref(bar);
  }
  bool Shown() const { return bar && gtk_widget_get_visible(bar); }
};

void ShowCount(ListFind& find, const std::string& text, bool found) {
  gtk_label_set_text(find.count, text.c_str());
  GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(find.entry));
  if (found)
    gtk_style_context_remove_class(style, GTK_STYLE_CLASS_ERROR);
  else
    gtk_style_context_add_class(style, GTK_STYLE_CLASS_ERROR);
}

void ShowCurrent(ListFind& find) {
  if (find.matches.empty()) return ShowCount(find, "No matches", false);
  ShowCount(find, std::to_string(find.current + 1) + " of " + std::to_string(find.matches.size()),
            true);
}

// Selects the current match and scrolls it into view.
void SelectCurrent(ListFind& find) {
  if (find.current < 0) return ShowCurrent(find);
  GtkTextIter start, end;
  gtk_text_buffer_get_iter_at_offset(find.buffer, &start, find.matches[find.current]);
  gtk_text_buffer_get_iter_at_offset(find.buffer, &end,
                                     find.matches[find.current] + find.needleLength);
  gtk_text_buffer_select_range(find.buffer, &end, &start);
  gtk_text_buffer_move_mark(find.buffer, find.mark, &start);
  gtk_text_view_scroll_to_mark(find.view, find.mark, 0.1, TRUE, 0.0, 0.5);
  ShowCurrent(find);
}

gboolean TakeCounted(gpointer data) {
  std::unique_ptr<Counted> counted(static_cast<Counted*>(data));
  auto* find = static_cast<ListFind*>(counted->channel->bar);
  if (!find || counted->generation != find->generation) return G_SOURCE_REMOVE;
  find->matches = std::move(counted->matches);
  // From the selection's start on, as a person reads: a longer text typed keeps the match it
  // refines; the first match there or after, else the first.
  GtkTextIter caret, selectionEnd;
  gtk_text_buffer_get_selection_bounds(find->buffer, &caret, &selectionEnd);
  const int from = gtk_text_iter_get_offset(&caret);
  const auto next = std::lower_bound(find->matches.begin(), find->matches.end(), from);
  find->current = find->matches.empty()         ? -1
                  : next == find->matches.end() ? 0
                                                : static_cast<int>(next - find->matches.begin());
  SelectCurrent(*find);
  gtk_widget_queue_draw(GTK_WIDGET(find->view));
  return G_SOURCE_REMOVE;
}

// The whole document's text, embedded objects as U+FFFC so that offsets are the buffer's,
// copied between the window's events and folded on another thread.
void CopyText(ListFind& find) {
  auto folded = std::make_shared<std::promise<std::shared_ptr<const std::string>>>();
  find.text = folded->get_future().share();
  find.copy = std::make_unique<SlicedTextCopy>(find.buffer, [&find, folded](std::string text) {
    find.copy.reset();
    std::thread([folded, text = std::move(text)] {
      folded->set_value(std::make_shared<const std::string>(FoldCase(text)));
    }).detach();
  });
  find.stale = false;
}

// Counts the entry's text on another thread; the answer comes back on idle.
void Search(ListFind& find) {
  const unsigned generation = ++find.generation;
  find.channel->latest = generation;
  const std::string needle = FoldCase(gtk_entry_get_text(find.entry));
  if (needle.empty()) {
    find.matches.clear();
    find.current = -1;
    ShowCount(find, "", true);
    gtk_widget_queue_draw(GTK_WIDGET(find.view));
    return;
  }
  if (find.stale) CopyText(find);
  find.needleLength = static_cast<int>(g_utf8_strlen(needle.c_str(), -1));
  std::thread([channel = find.channel, generation, text = find.text, needle] {
    auto stop = [&] { return channel->latest.load() != generation; };
    std::shared_ptr<const std::string> haystack;
    try {
      haystack = text.get();
    } catch (const std::future_error&) {  // the bar went before its text was copied
      return;
    }
    if (stop()) return;
    auto* counted = new Counted{channel, generation, FindAllUntil(*haystack, needle, stop)};
    if (stop()) return delete counted;
    g_idle_add_full(G_PRIORITY_DEFAULT, TakeCounted, counted, nullptr);
  }).detach();
}

void Step(ListFind& find, bool forward) {
  if (find.matches.empty()) return;
  const int n = static_cast<int>(find.matches.size());
  find.current = ((forward ? find.current + 1 : find.current - 1) % n + n) % n;
  SelectCurrent(find);
}

void Hide(ListFind& find) {
  gtk_widget_grab_focus(GTK_WIDGET(find.view));
  gtk_widget_hide(find.bar);
  find.channel->latest = ++find.generation;  // a count on its way is not wanted now
  gtk_widget_queue_draw(GTK_WIDGET(find.view));
}

bool IsEnter(guint keyval) {
  return keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter || keyval == GDK_KEY_ISO_Enter;
}

gboolean OnEntryKey(GtkWidget*, GdkEventKey* event, ListFind* find) {
  const bool shift = event->state & GDK_SHIFT_MASK;
  if (event->keyval == GDK_KEY_Escape) return Hide(*find), GDK_EVENT_STOP;
  if (IsEnter(event->keyval) || event->keyval == GDK_KEY_F3)
    return Step(*find, !shift), GDK_EVENT_STOP;
  return GDK_EVENT_PROPAGATE;
}

void Pack(GtkWidget* box, GtkWidget* child, bool expand = false) {
  gtk_box_pack_start(GTK_BOX(box), child, expand, expand, 0);
  gtk_widget_show(child);
}

GtkWidget* Button(const char* label, GCallback onClick, ListFind* find) {
  GtkWidget* button = gtk_button_new_with_label(label);
  gtk_widget_set_can_focus(button, FALSE);  // the focus stays in the entry
  g_signal_connect_swapped(button, "clicked", onClick, find);
  return button;
}

void Build(ListFind& find) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_container_set_border_width(GTK_CONTAINER(box), 4);
  gtk_widget_set_no_show_all(box, TRUE);
  find.bar = GTK_WIDGET(g_object_ref_sink(box));
  GtkWidget* entry = gtk_search_entry_new();
  find.entry = GTK_ENTRY(entry);
  atk_object_set_name(gtk_widget_get_accessible(entry), "Find in list");
  gtk_entry_set_width_chars(find.entry, 30);
  find.count = GTK_LABEL(gtk_label_new(""));
  Pack(box, entry);
  Pack(box, GTK_WIDGET(find.count));
  Pack(box, Button("Previous", G_CALLBACK(+[](ListFind* f) { Step(*f, false); }), &find));
  Pack(box, Button("Next", G_CALLBACK(+[](ListFind* f) { Step(*f, true); }), &find));
  Pack(box, gtk_label_new(nullptr), true);
  Pack(box, Button("Close", G_CALLBACK(+[](ListFind* f) { Hide(*f); }), &find));
  g_signal_connect(entry, "key-press-event", G_CALLBACK(OnEntryKey), &find);
  // At once, not after the search entry's pause: the count is on another thread anyway.
  g_signal_connect_swapped(entry, "changed", G_CALLBACK(+[](ListFind* f) { Search(*f); }), &find);
  // Under the list: beside the scrolling frame, in the box that holds it.
  GtkWidget* frame = gtk_widget_get_parent(GTK_WIDGET(find.view));
  GtkWidget* holder = frame ? gtk_widget_get_parent(frame) : nullptr;
  if (holder && GTK_IS_BOX(holder)) gtk_box_pack_start(GTK_BOX(holder), box, FALSE, FALSE, 0);
}

// Shown again, the bar keeps its text, selected for typing over, and counts it afresh.
void Show(ListFind& find) {
  if (!find.bar) Build(find);
  const bool wasShown = find.Shown();
  if (find.stale) CopyText(find);  // here, not at the first key typed
  gtk_widget_show(find.bar);
  gtk_widget_grab_focus(GTK_WIDGET(find.entry));
  gtk_editable_select_region(GTK_EDITABLE(find.entry), 0, -1);
  if (!wasShown) Search(find);
}

gboolean OnViewKey(GtkWidget*, GdkEventKey* event, ListFind* find) {
  constexpr guint kModifiers = GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK;
  const guint modifiers = event->state & kModifiers;
  if (modifiers == GDK_CONTROL_MASK && gdk_keyval_to_lower(event->keyval) == GDK_KEY_f)
    return Show(*find), GDK_EVENT_STOP;
  if (event->keyval == GDK_KEY_F3 && (modifiers & ~GDK_SHIFT_MASK) == 0) {
    if (!find->Shown()) return Show(*find), GDK_EVENT_STOP;
    return Step(*find, !(modifiers & GDK_SHIFT_MASK)), GDK_EVENT_STOP;
  }
  if (event->keyval == GDK_KEY_Escape && modifiers == 0 && find->Shown())
    return Hide(*find), GDK_EVENT_STOP;
  return GDK_EVENT_PROPAGATE;
}

gboolean RecountOnIdle(gpointer data) {
  auto* find = static_cast<ListFind*>(data);
  find->recountSource = 0;
  if (find->Shown()) Search(*find);
  return G_SOURCE_REMOVE;
}

void OnBufferChanged(GtkTextBuffer*, ListFind* find) {
  if (!find->copy) find->stale = true;
  if (!find->Shown() || find->recountSource) return;
  find->recountSource =
      g_timeout_add_full(G_PRIORITY_LOW, kRecountAfterEditMs, RecountOnIdle, find, nullptr);
}

// The rectangle of characters [from, to) on one display line, in the widget's coordinates.
void FillRange(GtkTextView* view, cairo_t* cr, const GtkTextIter& from, const GtkTextIter& to) {
  GdkRectangle a, b;
  gtk_text_view_get_iter_location(view, &from, &a);
  gtk_text_view_get_iter_location(view, &to, &b);
  int x0, y0, x1, y1;
  gtk_text_view_buffer_to_window_coords(view, GTK_TEXT_WINDOW_WIDGET, a.x, a.y, &x0, &y0);
  gtk_text_view_buffer_to_window_coords(view, GTK_TEXT_WINDOW_WIDGET, b.x, b.y, &x1, &y1);
  if (y1 == y0) {
    cairo_rectangle(cr, x0, y0, std::max(x1 - x0, 2), a.height);
  } else {  // wrapped: to the line's end, and from the next line's start
    const int right = gtk_widget_get_allocated_width(GTK_WIDGET(view));
    cairo_rectangle(cr, x0, y0, right - x0, a.height);
    int left, unused;
    gtk_text_view_buffer_to_window_coords(view, GTK_TEXT_WINDOW_WIDGET, 0, 0, &left, &unused);
    cairo_rectangle(cr, left, y1, x1 - left, b.height);
  }
}

// Every match on the lines in view, marked over the text as it is drawn (the document itself
// is not touched, so neither its formats nor its undo history change).
gboolean OnDraw(GtkWidget* widget, cairo_t* cr, ListFind* find) {
  GtkTextView* view = GTK_TEXT_VIEW(widget);
  if (!find->Shown() || find->matches.empty() || gtk_text_view_get_buffer(view) != find->buffer)
    return FALSE;
  GdkRectangle shown;
  gtk_text_view_get_visible_rect(view, &shown);
  GtkTextIter top, bottom;
  gtk_text_view_get_line_at_y(view, &top, shown.y, nullptr);
  gtk_text_view_get_line_at_y(view, &bottom, shown.y + shown.height, nullptr);
  gtk_text_iter_forward_to_line_end(&bottom);
  const int first = gtk_text_iter_get_offset(&top) - find->needleLength;
  const int last = gtk_text_iter_get_offset(&bottom);
  cairo_save(cr);
  cairo_set_source_rgba(cr, 1.0, 0.8, 0.0, 0.45);
  for (auto m = std::lower_bound(find->matches.begin(), find->matches.end(), first);
       m != find->matches.end() && *m <= last; ++m) {
    GtkTextIter from, to;
    gtk_text_buffer_get_iter_at_offset(find->buffer, &from, *m);
    gtk_text_buffer_get_iter_at_offset(find->buffer, &to, *m + find->needleLength);
    FillRange(view, cr, from, to);
  }
  cairo_fill(cr);
  cairo_restore(cr);
  return FALSE;
}

}  // namespace

std::string FoldCase(std::string_view utf8) {
  std::string folded;
  folded.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      folded += static_cast<char>(g_ascii_tolower(static_cast<gchar>(c)));
      ++i;
      continue;
    }
    const gchar* at = utf8.data() + i;
    const gunichar character = g_utf8_get_char_validated(at, static_cast<gssize>(utf8.size() - i));
    if (character == static_cast<gunichar>(-1) || character == static_cast<gunichar>(-2)) {
      folded += static_cast<char>(c);  // a stray byte stays one character
      ++i;
      continue;
    }
    char encoded[6];
    folded.append(encoded, g_unichar_to_utf8(g_unichar_tolower(character), encoded));
    i = static_cast<std::size_t>(g_utf8_next_char(at) - utf8.data());
  }
  return folded;
}

std::vector<int> FindAll(std::string_view haystack, std::string_view needle) {
  return FindAllUntil(haystack, needle, nullptr);
}

void AttachListFind(GtkTextView* view, GtkTextBuffer* buffer) {
  auto* find = new ListFind{.view = view, .buffer = GTK_TEXT_BUFFER(g_object_ref(buffer))};
  find->channel->bar = find;
  GtkTextIter start;
  gtk_text_buffer_get_start_iter(buffer, &start);
  find->mark = gtk_text_buffer_create_mark(buffer, nullptr, &start, TRUE);
  g_signal_connect(view, "key-press-event", G_CALLBACK(OnViewKey), find);
  g_signal_connect_after(view, "draw", G_CALLBACK(OnDraw), find);
  g_signal_connect(buffer, "changed", G_CALLBACK(OnBufferChanged), find);
  g_object_set_data_full(G_OBJECT(view), kFindKey, find,
                         [](gpointer data) { delete static_cast<ListFind*>(data); });
}

}  // namespace toolkit::gtk
