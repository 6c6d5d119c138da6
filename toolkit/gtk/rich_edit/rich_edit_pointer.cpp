// The pointer over the rich-edit control's links: the hand over a link, a click on it (left
// or right, without a drag between press and release) reported to the owner, its address as
// a tooltip.
#include <optional>

#include "toolkit/gtk/rich_edit/rich_edit_impl.h"

namespace toolkit {

using gtk::LinkSpan;
using gtk::Press;

namespace {

using Impl = TRichEdit::Impl;

void SetPointerCursor(GtkTextView* view, bool overLink) {
  GdkWindow* window = gtk_text_view_get_window(view, GTK_TEXT_WINDOW_TEXT);
  // There is no window to set a cursor on until the view is realized.
  if (!window) return;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(view));
  GdkCursor* cursor = gdk_cursor_new_from_name(display, overLink ? "pointer" : "text");
  gdk_window_set_cursor(window, cursor);
  // The window takes its own reference to the cursor. A theme without the named cursor gives null,
  // and the window then falls back to its parent's.
  if (cursor) g_object_unref(cursor);
}

// A text view has other windows besides the text's; LinkAtWindowPoint reads its coordinates as the
// text window's, so events from the others are kept out.
bool IsTextWindow(GtkTextView* view, GdkWindow* window) {
  return window == gtk_text_view_get_window(view, GTK_TEXT_WINDOW_TEXT);
}

gboolean OnMotion(GtkWidget* widget, GdkEventMotion* event, Impl* impl) {
  GtkTextView* view = GTK_TEXT_VIEW(widget);
  if (IsTextWindow(view, event->window))
    SetPointerCursor(view, impl->LinkAtWindowPoint(event->x, event->y).has_value());
  return FALSE;
}

std::optional<TMouseButton> LinkButton(guint button) {
  if (button == GDK_BUTTON_PRIMARY) return TMouseButton::mbLeft;
  if (button == GDK_BUTTON_SECONDARY) return TMouseButton::mbRight;
  return std::nullopt;
}

gboolean OnButtonPress(GtkWidget* widget, GdkEventButton* event, Impl* impl) {
  GtkTextView* view = GTK_TEXT_VIEW(widget);
  // A double click arrives as press, release, press, GDK_2BUTTON_PRESS, release. The fourth event
  // clears the noted press here, so the last release reports nothing and the link is reported
  // once.
  if (event->type != GDK_BUTTON_PRESS || !LinkButton(event->button) ||
      !IsTextWindow(view, event->window)) {
    impl->press = {};
    return FALSE;
  }
  auto link = impl->LinkAtWindowPoint(event->x, event->y);
  // The position is kept in root coordinates, as the drag check at the release needs.
  impl->press = {event->button, event->x_root, event->y_root, link ? link->start : -1};
  // A right press on a link waits for its release instead of opening the context menu.
  return link && event->button == GDK_BUTTON_SECONDARY;
}

gboolean OnButtonRelease(GtkWidget* widget, GdkEventButton* event, Impl* impl) {
  GtkTextView* view = GTK_TEXT_VIEW(widget);
  Press press = impl->press;
  // Cleared before the owner is called, so one press can give at most one click.
  impl->press = {};
  auto button = LinkButton(event->button);
  if (!button || press.button != event->button || press.linkStart < 0 ||
      !IsTextWindow(view, event->window))
    return FALSE;
  // Movement beyond the desktop's drag threshold makes it a drag: with a threshold of 8, moving 8
  // pixels is still a click, 9 is not.
  if (gtk_drag_check_threshold(widget, static_cast<int>(press.x), static_cast<int>(press.y),
                               static_cast<int>(event->x_root), static_cast<int>(event->y_root)))
    return FALSE;
  auto link = impl->LinkAtWindowPoint(event->x, event->y);
  // The release must be on the link that was pressed, recognised by its start offset.
  if (!link || link->start != press.linkStart) return FALSE;
  String url = link->url;
  TRichEdit& owner = impl->owner;
  if (owner.OnLinkClick) Guarded([&] { owner.OnLinkClick(&owner, url, *button); });
  // A left release goes on to the view, which saw its press; a right one is consumed, as its press
  // was.
  return event->button == GDK_BUTTON_SECONDARY;
}

gboolean OnQueryTooltip(GtkWidget* widget, gint x, gint y, gboolean keyboard, GtkTooltip* tooltip,
                        Impl* impl) {
  // A tooltip asked for by keyboard has no pointer position to look up.
  if (!impl->urlHint || keyboard) return FALSE;
  GtkTextView* view = GTK_TEXT_VIEW(widget);
  int bx, by;
  // Tooltip coordinates are relative to the widget, unlike those LinkAtWindowPoint takes.
  gtk_text_view_window_to_buffer_coords(view, GTK_TEXT_WINDOW_WIDGET, x, y, &bx, &by);
  GtkTextIter iter;
  if (!gtk_text_view_get_iter_at_location(view, &iter, bx, by)) return FALSE;
  auto link = impl->LinkAt(impl->Offset(iter));
  if (!link) return FALSE;
  gtk_tooltip_set_text(tooltip, link->url.c_str());
  return TRUE;
}

}  // namespace

// Connected handlers run before the view's own for these events, so returning TRUE keeps an event
// from it.
void TRichEdit::Impl::ConnectPointer() {
  g_signal_connect(view, "motion-notify-event", G_CALLBACK(OnMotion), this);
  g_signal_connect(view, "button-press-event", G_CALLBACK(OnButtonPress), this);
  g_signal_connect(view, "button-release-event", G_CALLBACK(OnButtonRelease), this);
  g_signal_connect(view, "query-tooltip", G_CALLBACK(OnQueryTooltip), this);
}

std::optional<LinkSpan> TRichEdit::Impl::LinkAtWindowPoint(double x, double y) {
  int bx, by;
  gtk_text_view_window_to_buffer_coords(GTK_TEXT_VIEW(view), GTK_TEXT_WINDOW_TEXT,
                                        static_cast<int>(x), static_cast<int>(y), &bx, &by);
  GtkTextIter iter;
  // Beside the text, as to the right of a line's end, there is no link, even if the nearest
  // character belongs to one.
  if (!gtk_text_view_get_iter_at_location(GTK_TEXT_VIEW(view), &iter, bx, by)) return std::nullopt;
  return LinkAt(Offset(iter));
}

}  // namespace toolkit
