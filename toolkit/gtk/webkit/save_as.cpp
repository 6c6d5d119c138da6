/*
 * Edits a context menu in place after the hit test: the engine's image entry is swapped for one of
 * ours, while its link entry stays and ours follows it. Each new entry carries its address and
 * chooser title on its action, and activating it hands both, with the view, to
 * DownloadAskingWhere.
 */
#include "toolkit/gtk/webkit/save_as.h"

#include "toolkit/error_box.h"
#include "toolkit/gtk/webkit/downloads.h"

namespace toolkit::webkit {

namespace {

constexpr char kUriKey[] = "tamlo-save-as-uri";
constexpr char kTitleKey[] = "tamlo-save-as-title";

void OnSaveAs(GSimpleAction* action, GVariant*, gpointer view) {
  auto* uri = static_cast<const char*>(g_object_get_data(G_OBJECT(action), kUriKey));
  auto* title = static_cast<const char*>(g_object_get_data(G_OBJECT(action), kTitleKey));
  Guarded([&] { DownloadAskingWhere(WEBKIT_WEB_VIEW(view), uri, title); });
}

WebKitContextMenuItem* SaveAsEntry(WebKitWebView* view, const char* name, const char* label,
                                   const char* title, const char* uri) {
  GSimpleAction* action = g_simple_action_new(name, nullptr);
  // The action owns copies of both strings, since the caller's need not last until the user picks
  // the entry.
  g_object_set_data_full(G_OBJECT(action), kUriKey, g_strdup(uri), g_free);
  g_object_set_data_full(G_OBJECT(action), kTitleKey, g_strdup(title), g_free);
  // Tied to the view's lifetime: once the view is gone the handler is disconnected, so OnSaveAs is
  // not called with a dead pointer.
  g_signal_connect_object(action, "activate", G_CALLBACK(OnSaveAs), view,
                          static_cast<GConnectFlags>(0));
  WebKitContextMenuItem* item =
      webkit_context_menu_item_new_from_gaction(G_ACTION(action), label, nullptr);
  // The menu item holds its own reference to the action, so ours is dropped here.
  g_object_unref(action);
  return item;
}

// The position of the engine's entry for `action`, or -1.
int PositionOf(WebKitContextMenu* menu, WebKitContextMenuAction action) {
  for (guint i = 0; i < webkit_context_menu_get_n_items(menu); ++i)
    if (webkit_context_menu_item_get_stock_action(
            webkit_context_menu_get_item_at_position(menu, i)) == action)
      return static_cast<int>(i);
  return -1;
}

void ReplaceSaveImage(WebKitWebView* view, WebKitContextMenu* menu, const char* image) {
  int at = PositionOf(menu, WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK);
  // Without the engine's entry there is no place to take, and nothing is added.
  if (at < 0) return;
  webkit_context_menu_remove(menu, webkit_context_menu_get_item_at_position(menu, at));
  webkit_context_menu_insert(
      menu,
      SaveAsEntry(view, "tamlo-save-image-as", "Save _Image As\u2026", "Save Image As", image), at);
}

void AddSaveLink(WebKitWebView* view, WebKitContextMenu* menu, const char* link) {
  int at = PositionOf(menu, WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK);
  if (at < 0) return;
  // Directly below the engine's entry: with that at 2, ours goes in at 3.
  webkit_context_menu_insert(
      menu, SaveAsEntry(view, "tamlo-save-link-as", "Save _Link As\u2026", "Save Link As", link),
      at + 1);
}

}  // namespace

// An image inside a link gets both changes. Each looks up its position afresh, so the first cannot
// upset the second.
void AddSaveAsEntries(WebKitWebView* view, WebKitContextMenu* menu, WebKitHitTestResult* hit) {
  if (!hit) return;
  if (webkit_hit_test_result_context_is_image(hit))
    ReplaceSaveImage(view, menu, webkit_hit_test_result_get_image_uri(hit));
  if (webkit_hit_test_result_context_is_link(hit))
    AddSaveLink(view, menu, webkit_hit_test_result_get_link_uri(hit));
}

}  // namespace toolkit::webkit
