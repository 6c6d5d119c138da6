/*
 * Gives the links of a text view to the keyboard, the context menu and ATK, all through the
 * callbacks of one LinkSource. AttachLinks stores the source in a LinkAccess on the view; the
 * signal handlers receive that object directly, while the accessible and its link objects look it
 * up from the view and do nothing once the view is gone. Ctrl+Enter opens at once, but the menu
 * entry and the ATK action open from an idle callback. A right press or the popup key notes
 * menuOffset first, and filling the menu then uses it up.
 */
#include "toolkit/gtk/rich_edit/rich_edit_links.h"

#include <gtk/gtk-a11y.h>

#include <memory>
#include <utility>

namespace toolkit::gtk {

namespace {

constexpr char kLinkAccess[] = "tamlo-link-access";

// Owned by the view as object data. The list holds one reference to each link, so Drop takes a
// link away from the accessible but does not destroy one that a client has referenced itself.
struct LinkAccess {
  LinkSource source;
  int menuOffset = -1;               // where the context menu was asked for
  std::vector<AtkHyperlink*> links;  // the accessible's links, as last listed
  ~LinkAccess() { Drop(); }
  void Drop() {
    for (AtkHyperlink* link : links) g_object_unref(link);
    links.clear();
  }
};

LinkAccess* AccessOf(GtkWidget* view) {
  // A null view is accepted because an accessible can outlive its widget and then has none to
  // give.
  return view ? static_cast<LinkAccess*>(g_object_get_data(G_OBJECT(view), kLinkAccess)) : nullptr;
}

int CaretOffset(GtkTextBuffer* buffer) {
  GtkTextIter caret;
  gtk_text_buffer_get_iter_at_mark(buffer, &caret, gtk_text_buffer_get_insert(buffer));
  return gtk_text_iter_get_offset(&caret);
}

// Opening a link may close the window the view is in: it waits for the main loop, and for
// nothing when the view has gone meanwhile.
void OpenLater(GtkWidget* view, const String& url) {
  struct Later {
    GWeakRef view;
    String url;
  };
  // The weak reference is initialised in its final heap place, since GLib tracks it by address and
  // it must not be moved or copied afterwards.
  auto* pending = new Later{{}, url};
  g_weak_ref_init(&pending->view, view);
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      +[](gpointer data) -> gboolean {
        auto* later = static_cast<Later*>(data);
        // The strong reference obtained here keeps the widget alive while the owner's open
        // callback runs, even if that callback closes the window; it is given back right after.
        if (auto* widget = static_cast<GtkWidget*>(g_weak_ref_get(&later->view))) {
          if (LinkAccess* access = AccessOf(widget)) access->source.open(later->url);
          g_object_unref(widget);
        }
        return G_SOURCE_REMOVE;
      },
      pending,
      +[](gpointer data) {
        // Runs when the source is removed, whether or not the callback got to run, so the address
        // and the weak reference are released on either path.
        auto* later = static_cast<Later*>(data);
        g_weak_ref_clear(&later->view);
        delete later;
      });
}

}  // namespace

// ---- one link as assistive technology sees it: address, range, and an activate action ----

struct TamloTextLink {
  // The parent instance has to come first: GObject casts between the two types by address.
  AtkHyperlink parent;
  GWeakRef view;
  GWeakRef text;  // the view's accessible, the link's anchor
  int start, end;
  char* url;
};
struct TamloTextLinkClass {
  AtkHyperlinkClass parent_class;
};

// Declared ahead because the type macro below names it.
static void tamlo_text_link_action_init(AtkActionIface* iface);
G_DEFINE_TYPE_WITH_CODE(TamloTextLink, tamlo_text_link, ATK_TYPE_HYPERLINK,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, tamlo_text_link_action_init))

static TamloTextLink* AsLink(gpointer link) {
  return reinterpret_cast<TamloTextLink*>(link);
}

static void tamlo_text_link_init(TamloTextLink* link) {
  // Both references are weak so that a client holding on to a link does not keep the view or its
  // accessible alive.
  g_weak_ref_init(&link->view, nullptr);
  g_weak_ref_init(&link->text, nullptr);
  link->url = nullptr;
}

static void tamlo_text_link_finalize(GObject* object) {
  TamloTextLink* link = AsLink(object);
  g_weak_ref_clear(&link->view);
  g_weak_ref_clear(&link->text);
  g_free(link->url);
  // The parent's finalize goes last, after this type's own fields are released.
  G_OBJECT_CLASS(tamlo_text_link_parent_class)->finalize(object);
}

static void tamlo_text_link_class_init(TamloTextLinkClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = tamlo_text_link_finalize;
  AtkHyperlinkClass* link = ATK_HYPERLINK_CLASS(klass);
  // A link has a single anchor, so only index 0 gives an answer. The address is returned as a
  // fresh copy, which the caller frees.
  link->get_uri = [](AtkHyperlink* l, gint i) -> gchar* {
    return i == 0 ? g_strdup(AsLink(l)->url) : nullptr;
  };
  link->get_object = [](AtkHyperlink* l, gint i) -> AtkObject* {
    if (i != 0) return nullptr;
    auto* text = static_cast<AtkObject*>(g_weak_ref_get(&AsLink(l)->text));
    if (text) g_object_unref(text);  // owned by the view; handed out without a reference
    return text;
  };
  link->get_start_index = [](AtkHyperlink* l) { return AsLink(l)->start; };
  link->get_end_index = [](AtkHyperlink* l) { return AsLink(l)->end; };
  link->is_valid = [](AtkHyperlink*) -> gboolean { return TRUE; };
  link->get_n_anchors = [](AtkHyperlink*) { return 1; };
}

static void tamlo_text_link_action_init(AtkActionIface* iface) {
  iface->get_n_actions = [](AtkAction*) { return 1; };
  iface->get_name = [](AtkAction*, gint i) -> const gchar* {
    return i == 0 ? "activate" : nullptr;
  };
  iface->get_description = [](AtkAction*, gint i) -> const gchar* {
    return i == 0 ? "Opens the link" : nullptr;
  };
  // TRUE means that the opening was scheduled, not that it has happened; a view already gone gives
  // FALSE.
  iface->do_action = [](AtkAction* action, gint i) -> gboolean {
    if (i != 0) return FALSE;
    auto* view = static_cast<GtkWidget*>(g_weak_ref_get(&AsLink(action)->view));
    if (!view) return FALSE;
    OpenLater(view, AsLink(action)->url);
    g_object_unref(view);
    return TRUE;
  };
}

// The caller owns the returned reference. Range and address are a snapshot of the moment of
// listing: later edits to the text do not move them.
static AtkHyperlink* NewTextLink(GtkWidget* view, AtkObject* text, const TextLink& span) {
  auto* link = AsLink(g_object_new(tamlo_text_link_get_type(), nullptr));
  g_weak_ref_set(&link->view, view);
  g_weak_ref_set(&link->text, text);
  link->start = span.start;
  link->end = span.end;
  link->url = g_strdup(span.url.c_str());
  return ATK_HYPERLINK(link);
}

// ---- the view's accessible: GTK's text view accessible, and the text's links ----

struct TamloLinkTextAccessible {
  GtkTextViewAccessible parent;
};
struct TamloLinkTextAccessibleClass {
  GtkTextViewAccessibleClass parent_class;
};

static void tamlo_link_text_accessible_hypertext_init(AtkHypertextIface* iface);
G_DEFINE_TYPE_WITH_CODE(TamloLinkTextAccessible, tamlo_link_text_accessible,
                        GTK_TYPE_TEXT_VIEW_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_HYPERTEXT,
                                              tamlo_link_text_accessible_hypertext_init))

static void tamlo_link_text_accessible_init(TamloLinkTextAccessible*) {}
static void tamlo_link_text_accessible_class_init(TamloLinkTextAccessibleClass*) {}

static GtkWidget* ViewOf(AtkHypertext* hypertext) {
  return gtk_accessible_get_widget(GTK_ACCESSIBLE(hypertext));
}

// Lists the links of the whole text afresh, in the order of the text.
static void ListLinks(AtkHypertext* hypertext) {
  GtkWidget* view = ViewOf(hypertext);
  LinkAccess* access = AccessOf(view);
  if (!access) return;
  access->Drop();
  // Links are otherwise marked only where shown, so without this the walk would miss those in
  // parts never scrolled to.
  access->source.markAll();
  // The source's buffer is walked, not the view's current one, which may be a placeholder.
  GtkTextBuffer* buffer = access->source.buffer;
  GtkTextIter at;
  gtk_text_buffer_get_start_iter(buffer, &at);
  // A link starts where some tag starts: only those places are asked about.
  while (!gtk_text_iter_is_end(&at)) {
    int offset = gtk_text_iter_get_offset(&at);
    // linkAt also answers for an offset inside a link, so the start is compared to list each link
    // once. For a link over characters 5 to 16 (end 17), the walk stops at 5, lists it and goes on
    // at 17, which is asked about directly; a link beginning right there is found too.
    if (auto link = access->source.linkAt(offset); link && link->start == offset) {
      access->links.push_back(NewTextLink(view, ATK_OBJECT(hypertext), *link));
      gtk_text_buffer_get_iter_at_offset(buffer, &at, link->end);
      continue;
    }
    // A null tag means a toggle of any tag; FALSE means there is none further on.
    if (!gtk_text_iter_forward_to_tag_toggle(&at, nullptr)) break;
  }
}

static void tamlo_link_text_accessible_hypertext_init(AtkHypertextIface* iface) {
  // Counting rebuilds the list, which releases the links of the previous one.
  iface->get_n_links = [](AtkHypertext* hypertext) -> gint {
    ListLinks(hypertext);
    LinkAccess* access = AccessOf(ViewOf(hypertext));
    return access ? static_cast<gint>(access->links.size()) : 0;
  };
  iface->get_link = [](AtkHypertext* hypertext, gint index) -> AtkHyperlink* {
    LinkAccess* access = AccessOf(ViewOf(hypertext));
    if (!access) return nullptr;
    // An existing list is reused, so the indexes match the count given before; the text is walked
    // only when nothing is listed.
    if (access->links.empty()) ListLinks(hypertext);
    if (index < 0 || index >= static_cast<gint>(access->links.size())) return nullptr;
    // The list keeps its reference: the caller gets a borrowed pointer.
    return access->links[static_cast<std::size_t>(index)];
  };
  iface->get_link_index = [](AtkHypertext* hypertext, gint offset) -> gint {
    LinkAccess* access = AccessOf(ViewOf(hypertext));
    // Asking about the one offset first spares listing the whole text when no link is there.
    if (!access || !access->source.linkAt(offset)) return -1;
    // The first pass searches the list as it stands; only if no range holds the offset is the list
    // rebuilt and searched again. Ends are exclusive: a link from 5 to 17 holds 16 but not 17.
    for (int pass = 0; pass < 2; ++pass, ListLinks(hypertext))
      for (std::size_t i = 0; i < access->links.size(); ++i)
        if (AsLink(access->links[i])->start <= offset && offset < AsLink(access->links[i])->end)
          return static_cast<gint>(i);
    return -1;
  };
}

// ---- the view ----

struct TamloLinkTextView {
  GtkTextView parent;
};
struct TamloLinkTextViewClass {
  GtkTextViewClass parent_class;
};

G_DEFINE_TYPE(TamloLinkTextView, tamlo_link_text_view, GTK_TYPE_TEXT_VIEW)

static void tamlo_link_text_view_init(TamloLinkTextView*) {}
static void tamlo_link_text_view_class_init(TamloLinkTextViewClass* klass) {
  // Makes GTK create the hypertext accessible for views of this class in place of the standard
  // one.
  gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass),
                                       tamlo_link_text_accessible_get_type());
}

namespace {

// Ctrl+Enter opens the link at the caret, as a click does; Enter alone still splits the line.
gboolean OnKey(GtkWidget*, GdkEventKey* event, LinkAccess* access) {
  constexpr guint kModifiers = GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK;
  bool enter = event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter ||
               event->keyval == GDK_KEY_ISO_Enter;
  // Only Ctrl, Shift and Alt are compared, so Num Lock or Caps Lock does not get in the way, while
  // Ctrl+Shift+Enter is left to the view.
  if (!enter || (event->state & kModifiers) != GDK_CONTROL_MASK) return FALSE;
  auto link = access->source.linkAt(CaretOffset(access->source.buffer));
  if (!link) return FALSE;
  access->source.open(link->url);
  return TRUE;
}

// The menu is about the link under the pointer when a button asked for it, else the caret's.
gboolean OnButtonPress(GtkWidget* view, GdkEventButton* event, LinkAccess* access) {
  if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_SECONDARY) return FALSE;
  int x, y;
  gtk_text_view_window_to_buffer_coords(GTK_TEXT_VIEW(view), GTK_TEXT_WINDOW_WIDGET,
                                        static_cast<int>(event->x), static_cast<int>(event->y), &x,
                                        &y);
  GtkTextIter iter;
  // Where no text lies under the pointer the offset becomes -1, and the menu gets no link entries.
  access->menuOffset = gtk_text_view_get_iter_at_location(GTK_TEXT_VIEW(view), &iter, x, y)
                           ? gtk_text_iter_get_offset(&iter)
                           : -1;
  // FALSE lets the press go on, so that the menu can still open.
  return FALSE;
}

// The keyboard's request for the menu has no pointer position, so the caret stands in for it.
gboolean OnPopupKey(GtkWidget*, LinkAccess* access) {
  access->menuOffset = CaretOffset(access->source.buffer);
  return FALSE;
}

// Takes ownership of `data`: `free` runs on it when the handler's closure goes away with the item.
void AddMenuItem(GtkMenuShell* menu, int position, const char* label, GCallback activate,
                 gpointer data, GDestroyNotify free) {
  GtkWidget* item = gtk_menu_item_new_with_mnemonic(label);
  g_signal_connect_data(item, "activate", activate, data,
                        reinterpret_cast<GClosureNotify>(reinterpret_cast<void*>(free)),
                        GConnectFlags(0));
  gtk_widget_show(item);
  gtk_menu_shell_insert(menu, item, position);
}

constexpr char kMenuView[] = "tamlo-link-view";

void OnOpenLinkItem(GtkMenuItem* item, gchar* address) {
  // The item's parent is the popup, on which OnPopulatePopup left the view; the handler's own data
  // is already taken by the address.
  GtkWidget* shell = gtk_widget_get_parent(GTK_WIDGET(item));
  if (auto* view = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(shell), kMenuView)))
    OpenLater(view, address);
}

void OnCopyLinkItem(GtkMenuItem* item, gchar* address) {
  GtkClipboard* clipboard = gtk_widget_get_clipboard(GTK_WIDGET(item), GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_set_text(clipboard, address, -1);
}

// Over a link, the menu starts with what can be done with it.
void OnPopulatePopup(GtkTextView* view, GtkWidget* popup, LinkAccess* access) {
  int offset = access->menuOffset;
  // The offset serves one menu only: a later menu that no press or key announced must not show
  // this link.
  access->menuOffset = -1;
  if (!GTK_IS_MENU(popup) || offset < 0) return;
  auto link = access->source.linkAt(offset);
  if (!link) return;
  GtkMenuShell* shell = GTK_MENU_SHELL(popup);
  g_object_set_data(G_OBJECT(popup), kMenuView, view);
  // Each entry gets its own copy of the address, because each frees its copy separately.
  AddMenuItem(shell, 0, "_Open Link", G_CALLBACK(OnOpenLinkItem), g_strdup(link->url.c_str()),
              g_free);
  AddMenuItem(shell, 1, "Copy _Link Address", G_CALLBACK(OnCopyLinkItem),
              g_strdup(link->url.c_str()), g_free);
  GtkWidget* separator = gtk_separator_menu_item_new();
  gtk_widget_show(separator);
  gtk_menu_shell_insert(shell, separator, 2);
}

}  // namespace

GtkWidget* NewLinkTextView() {
  return GTK_WIDGET(g_object_new(tamlo_link_text_view_get_type(), nullptr));
}

// To be called once for a view: storing a second LinkAccess under the same key would delete the
// first while its handlers still point to it.
void AttachLinks(GtkTextView* view, LinkSource source) {
  auto* access = new LinkAccess{std::move(source)};
  g_object_set_data_full(G_OBJECT(view), kLinkAccess, access,
                         [](gpointer data) { delete static_cast<LinkAccess*>(data); });
  g_signal_connect(view, "key-press-event", G_CALLBACK(OnKey), access);
  g_signal_connect(view, "button-press-event", G_CALLBACK(OnButtonPress), access);
  g_signal_connect(view, "popup-menu", G_CALLBACK(OnPopupKey), access);
  g_signal_connect(view, "populate-popup", G_CALLBACK(OnPopulatePopup), access);
}

}  // namespace toolkit::gtk
