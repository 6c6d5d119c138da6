/*
 * Edits the menu WebKit has built, in place, before it is shown. The signal handler first runs a
 * recursive pass that drops dead entries and swaps the history entries for ones that go through
 * RunPageCommand. The save and download entries are added after that. Removing an item shifts the
 * rest down, so the loops read the item count afresh and step forward only past what they keep.
 */
#include "toolkit/gtk/webkit/context_menu.h"

#include <algorithm>

#include "toolkit/gtk/webkit/download_window.h"
#include "toolkit/gtk/webkit/save_as.h"
#include "toolkit/gtk/webkit/view_commands.h"

namespace toolkit::webkit {

namespace {

struct HistoryEntry {
  WebKitContextMenuAction action;
  PageCommand command;
  const char* label;
  const char* name;  // the menu finds its entries' actions by name: one each
};

constexpr HistoryEntry kHistoryEntries[] = {
    {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, PageCommand::GoBack, "_Back", "tamlo-back"},
    {WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD, PageCommand::GoForward, "_Forward", "tamlo-forward"},
    {WEBKIT_CONTEXT_MENU_ACTION_RELOAD, PageCommand::Reload, "_Reload", "tamlo-reload"},
    {WEBKIT_CONTEXT_MENU_ACTION_STOP, PageCommand::Stop, "_Stop", "tamlo-stop"},
};

// Null means the action is not in the table, and Tidy then leaves the item as WebKit made it.
const HistoryEntry* HistoryEntryOf(WebKitContextMenuAction action) {
  const auto* entry = std::find_if(std::begin(kHistoryEntries), std::end(kHistoryEntries),
                                   [&](const HistoryEntry& e) { return e.action == action; });
  return entry == std::end(kHistoryEntries) ? nullptr : entry;
}

bool OpensNewWindow(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW:
      return true;
    default:
      return false;
  }
}

// A view opens new windows only when something answers its "create" signal.
bool OpensWindows(WebKitWebView* view) {
  static guint create = g_signal_lookup("create", WEBKIT_TYPE_WEB_VIEW);
  // FALSE leaves blocked handlers out: a "create" handler that is connected but blocked does not
  // count.
  return g_signal_has_handler_pending(view, create, 0, FALSE);
}

// Entries that would do nothing: a disabled one, a placeholder ("No Guesses Found"), a new
// window nobody opens.
bool DoesNothing(WebKitWebView* view, WebKitContextMenuItem* item) {
  // Separators are judged later, by their neighbours, once the other removals are done.
  if (webkit_context_menu_item_is_separator(item)) return false;
  GAction* action = webkit_context_menu_item_get_gaction(item);
  if (action && !g_action_get_enabled(action)) return true;
  WebKitContextMenuAction stock = webkit_context_menu_item_get_stock_action(item);
  // An item without an action of its own stays if it has a submenu to open.
  return stock == WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND ||
         (stock == WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION &&
          !webkit_context_menu_item_get_submenu(item)) ||
         (OpensNewWindow(stock) && !OpensWindows(view));
}

void OnHistoryEntry(GSimpleAction* action, GVariant*, gpointer view) {
  auto command = static_cast<PageCommand>(
      GPOINTER_TO_INT(g_object_get_data(G_OBJECT(action), "tamlo-command")));
  RunPageCommand(WEBKIT_WEB_VIEW(view), command);
}

// The same entry, carrying out its command the view's way.
WebKitContextMenuItem* RoutedEntry(WebKitWebView* view, const HistoryEntry& entry) {
  GSimpleAction* action = g_simple_action_new(entry.name, nullptr);
  // The command travels as an integer inside the pointer, so there is nothing to free;
  // OnHistoryEntry unpacks it under the same key.
  g_object_set_data(G_OBJECT(action), "tamlo-command",
                    GINT_TO_POINTER(static_cast<int>(entry.command)));
  // Tied to the view's lifetime: an entry activated after the view is gone calls nothing.
  g_signal_connect_object(action, "activate", G_CALLBACK(OnHistoryEntry), view,
                          static_cast<GConnectFlags>(0));
  WebKitContextMenuItem* routed =
      webkit_context_menu_item_new_from_gaction(G_ACTION(action), entry.label, nullptr);
  // The item holds its own reference to the action.
  g_object_unref(action);
  return routed;
}

void RemoveSeparatorsOutOfPlace(WebKitContextMenu* menu) {
  bool previousWasSeparator = true;  // none at the top
  for (guint i = 0; i < webkit_context_menu_get_n_items(menu);) {
    WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, i);
    bool separator = webkit_context_menu_item_is_separator(item);
    bool last = i + 1 == webkit_context_menu_get_n_items(menu);
    // For example, separator, Back, separator, separator, Copy becomes Back, separator, Copy.
    if (separator && (previousWasSeparator || last)) {
      webkit_context_menu_remove(menu, item);
      continue;
    }
    previousWasSeparator = separator;
    ++i;
  }
}

void Tidy(WebKitWebView* view, WebKitContextMenu* menu) {
  for (guint i = 0; i < webkit_context_menu_get_n_items(menu);) {
    WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, i);
    // Goes down to any depth, and each submenu has its own separators put right by the inner call.
    if (WebKitContextMenu* submenu = webkit_context_menu_item_get_submenu(item))
      Tidy(view, submenu);
    if (DoesNothing(view, item)) {
      webkit_context_menu_remove(menu, item);
      continue;
    }
    // Disabled entries are gone by now, which matters because the replacement's new action starts
    // out enabled.
    if (const auto* entry = HistoryEntryOf(webkit_context_menu_item_get_stock_action(item))) {
      webkit_context_menu_remove(menu, item);
      // Put back at the same index, so the menu keeps its order; the entry points into the
      // constant table and outlives the removed item.
      webkit_context_menu_insert(menu, RoutedEntry(view, *entry), static_cast<gint>(i));
    }
    ++i;
  }
  // Only after the loop, since dropping entries can bring two separators together.
  RemoveSeparatorsOutOfPlace(menu);
}

gboolean OnContextMenu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent*,
                       WebKitHitTestResult* hit, gpointer) {
  // Tidied first, so the entries added below do not go through these removals.
  Tidy(view, menu);
  AddSaveAsEntries(view, menu, hit);
  AddDownloadsEntry(view, menu);
  return webkit_context_menu_get_n_items(menu) == 0;  // an empty menu is not shown
}

}  // namespace

void AttachContextMenu(PageFrame& frame) {
  g_signal_connect(frame.view, "context-menu", G_CALLBACK(OnContextMenu), nullptr);
}

}  // namespace toolkit::webkit
