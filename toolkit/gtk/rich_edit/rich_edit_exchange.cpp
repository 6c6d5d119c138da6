/*
 * Two ways in from the desktop meet here: drops of addresses on the text view, and the owner's
 * entries in its context menu. A drop is claimed only while the control has OnDropAddresses; the
 * requested data then comes back in a second signal, is turned into lines of addresses and is
 * passed on with the character offset under the pointer. Menu entries live in a list tied to the
 * view, are added again each time the menu opens, and run on idle after a choice. The last methods
 * read the control's document and insert whole paragraphs into it.
 */
#include "toolkit/gtk/rich_edit/rich_edit_exchange.h"

#include <cstring>
#include <utility>
#include <vector>

#include "toolkit/error_box.h"
#include "toolkit/gtk/native.h"
#include "toolkit/gtk/rich_edit/rich_edit_buffer.h"
#include "toolkit/gtk/rich_edit/rich_edit_impl.h"

namespace toolkit {

namespace {

constexpr char kMenuKey[] = "tamlo-menu-entries";

GtkTextView* ViewOf(const TRichEdit& control) {
  return GTK_TEXT_VIEW(gtk_bin_get_child(GTK_BIN(gtk::WidgetOf(control))));
}

struct MenuEntry {
  String caption;
  TNotifyEvent onChoose;
};

struct MenuEntries {
  TRichEdit* control;
  std::vector<MenuEntry> entries;
};

// One is held by each menu item and a second is made for the idle call, so a choice does not
// depend on the menu or its items still existing when it runs.
struct Chosen {
  TRichEdit* control;
  TNotifyEvent onChoose;
};

// After the menu has gone and given back its grab: the entry may open a dialog.
gboolean RunChosen(gpointer data) {
  auto* chosen = static_cast<Chosen*>(data);
  Guarded([chosen] { chosen->onChoose(chosen->control); });
  return G_SOURCE_REMOVE;
}

void OnEntryActivate(GtkMenuItem*, gpointer data) {
  const auto* entry = static_cast<const Chosen*>(data);
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, RunChosen, new Chosen(*entry),
                  [](gpointer chosen) { delete static_cast<Chosen*>(chosen); });
}

// Text views can also pass a popup that is not a menu, such as the touch toolbar; that one gets no
// entries.
void OnPopulatePopup(GtkTextView*, GtkWidget* popup, MenuEntries* menu) {
  if (!GTK_IS_MENU(popup)) return;
  GtkWidget* separator = gtk_separator_menu_item_new();
  gtk_widget_show(separator);
  gtk_menu_shell_append(GTK_MENU_SHELL(popup), separator);
  for (const MenuEntry& entry : menu->entries) {
    GtkWidget* item = gtk_menu_item_new_with_label(entry.caption.c_str());
    g_signal_connect_data(
        item, "activate", G_CALLBACK(OnEntryActivate), new Chosen{menu->control, entry.onChoose},
        [](gpointer chosen, GClosure*) { delete static_cast<Chosen*>(chosen); }, GConnectFlags(0));
    gtk_widget_show(item);
    gtk_menu_shell_append(GTK_MENU_SHELL(popup), item);
  }
}

GdkAtom UriListAtom() {
  return gdk_atom_intern_static_string("text/uri-list");
}

bool Offers(GdkDragContext* context, GdkAtom target) {
  for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next)
    if (GDK_POINTER_TO_ATOM(t->data) == target) return true;
  return false;
}

// A drop that offers a list of addresses asks for that list, not for its text.
gboolean OnDragDrop(GtkWidget* view, GdkDragContext* context, gint, gint, guint time,
                    TRichEdit* control) {
  // FALSE leaves the drop to the view's own handling. After TRUE, the data asked for arrives in
  // OnDragDataReceived.
  if (!control->OnDropAddresses || !Offers(context, UriListAtom())) return FALSE;
  gtk_drag_get_data(view, context, UriListAtom(), time);
  return TRUE;
}

// The dropped addresses one a line: a list of them, or text from elsewhere that is one
// address; "" for any other drop.
String DroppedAddresses(GtkWidget* view, GdkDragContext* context, GtkSelectionData* data) {
  String addresses;
  if (gtk_selection_data_get_target(data) == UriListAtom()) {
    gchar** uris = gtk_selection_data_get_uris(data);
    // Each address ends in a newline, so a and b give "a\nb\n"; a null list gives "".
    for (gchar** uri = uris; uri && *uri; ++uri) addresses += String(*uri) + "\n";
    g_strfreev(uris);
    return addresses;
  }
  if (gtk_drag_get_source_widget(context) == view) return {};  // text moved inside the list
  gchar* text = reinterpret_cast<gchar*>(gtk_selection_data_get_text(data));
  if (text) {
    g_strstrip(text);
    gchar* scheme = g_uri_parse_scheme(text);
    // A scheme alone is not enough: "note: buy milk" parses as having the scheme "note", but its
    // spaces rule it out.
    if (scheme && !std::strpbrk(text, " \t\r\n")) addresses = text;
    g_free(scheme);
  }
  g_free(text);
  return addresses;
}

int DropOffset(GtkTextView* view, gint x, gint y) {
  int bx, by;
  // The drop's coordinates are the widget's; the buffer's also count what is scrolled out of view.
  gtk_text_view_window_to_buffer_coords(view, GTK_TEXT_WINDOW_WIDGET, x, y, &bx, &by);
  GtkTextIter iter;
  gtk_text_view_get_iter_at_location(view, &iter, bx, by);
  return gtk_text_iter_get_offset(&iter);
}

void OnDragDataReceived(GtkWidget* view, GdkDragContext* context, gint x, gint y,
                        GtkSelectionData* data, guint, guint time, TRichEdit* control) {
  if (!control->OnDropAddresses) return;
  const String addresses = DroppedAddresses(view, context, data);
  if (addresses.empty()) return;
  // Stops the view's default handler, which would otherwise insert the dropped text and finish the
  // drag a second time.
  g_signal_stop_emission_by_name(view, "drag-data-received");
  gtk_drag_finish(context, TRUE, FALSE, time);
  const int offset = DropOffset(GTK_TEXT_VIEW(view), x, y);
  Guarded([&] { control->OnDropAddresses(control, offset, addresses); });
}

}  // namespace

namespace gtk {

// The view takes only text by itself: a file manager that offers nothing but the list of its
// files would be refused.
void AcceptDroppedAddresses(TRichEdit& control, GtkTextView* view) {
  // Extends the view's existing target list in place, so its text targets stay. The handlers below
  // hold a bare pointer to the control, which must outlive them.
  gtk_target_list_add_uri_targets(gtk_drag_dest_get_target_list(GTK_WIDGET(view)), 0);
  g_signal_connect(view, "drag-drop", G_CALLBACK(OnDragDrop), &control);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(OnDragDataReceived), &control);
}

}  // namespace gtk

void TRichEdit::AddMenuEntry(const String& caption, TNotifyEvent onChoose) {
  GtkTextView* view = ViewOf(*this);
  auto* menu = static_cast<MenuEntries*>(g_object_get_data(G_OBJECT(view), kMenuKey));
  if (!menu) {
    menu = new MenuEntries{this, {}};
    g_object_set_data_full(G_OBJECT(view), kMenuKey, menu,
                           [](gpointer entries) { delete static_cast<MenuEntries*>(entries); });
    // Connected only when the list is first made; a second connection would show every entry
    // twice. Later calls just extend the list, which is read at the next opening.
    g_signal_connect_after(view, "populate-popup", G_CALLBACK(OnPopulatePopup), menu);
  }
  menu->entries.push_back({caption, std::move(onChoose)});
}

richtext::Document TRichEdit::Content() const {
  impl_->Join();
  // While a document is pending it is the content, and the buffer is not read.
  if (impl_->pending) return *impl_->pending;
  return gtk::ReadBuffer(impl_->buffer, impl_->tags, impl_->defaultFormat);
}

void TRichEdit::InsertParagraphs(int position, const String& text) {
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(TextWidget()));
  std::string paragraphs;
  const String showable = gtk::ShowableText(text);
  for (std::size_t i = 0; i < showable.size(); ++i) {
    // Line ends become "\n": "a\r\nb\rc" turns into "a\nb\nc".
    if (showable[i] == '\r' && i + 1 < showable.size() && showable[i + 1] == '\n') continue;
    paragraphs += showable[i] == '\r' ? '\n' : showable[i];
  }
  GtkTextIter at;
  gtk_text_buffer_get_iter_at_offset(buffer, &at, position);
  // With "one\ntwo", inserting X at 7 gives "one\ntwo\nX", while 5 moves back to the line's start
  // at 4 and gives "one\nX\ntwo". An empty buffer takes the second branch.
  if (gtk_text_iter_is_end(&at) && !gtk_text_iter_starts_line(&at)) {
    paragraphs.insert(0, "\n");
  } else {
    gtk_text_iter_set_line_offset(&at, 0);
    paragraphs += '\n';
  }
  gtk_text_buffer_begin_user_action(buffer);
  // The length is in bytes, unlike the position, which counts characters. TRUE allows the
  // insertion wherever no tag says whether the text is editable.
  gtk_text_buffer_insert_interactive(buffer, &at, paragraphs.data(),
                                     static_cast<int>(paragraphs.size()), TRUE);
  gtk_text_buffer_end_user_action(buffer);
}

}  // namespace toolkit
