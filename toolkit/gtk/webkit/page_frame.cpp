/*
 * Builds the widget tree around a web view and lets the features hook into it. MakePageFrame
 * creates and packs the widgets, hands the filled frame to the features one after another, then
 * shows what it built. DisconnectWithin serves the other end of a feature's life: it walks a bar's
 * widgets and cuts the handlers tied to that feature's state.
 */
#include "toolkit/gtk/webkit/page_frame.h"

#include "toolkit/gtk/webkit/authentication.h"
#include "toolkit/gtk/webkit/blocked_windows.h"
#include "toolkit/gtk/webkit/certificate_errors.h"
#include "toolkit/gtk/webkit/compositing.h"
#include "toolkit/gtk/webkit/context_menu.h"
#include "toolkit/gtk/webkit/downloads.h"
#include "toolkit/gtk/webkit/failed_loads.h"
#include "toolkit/gtk/webkit/find_bar.h"
#include "toolkit/gtk/webkit/form_resubmission.h"
#include "toolkit/gtk/webkit/fullscreen.h"
#include "toolkit/gtk/webkit/inspector.h"
#include "toolkit/gtk/webkit/keys.h"
#include "toolkit/gtk/webkit/link_address.h"
#include "toolkit/gtk/webkit/new_windows.h"
#include "toolkit/gtk/webkit/permissions.h"
#include "toolkit/gtk/webkit/progress_line.h"
#include "toolkit/gtk/webkit/script_dialogs.h"
#include "toolkit/gtk/webkit/spell_checking.h"
#include "toolkit/gtk/webkit/user_navigation.h"

namespace toolkit::webkit {

namespace {

// The features every view gets, each in a file of its own beside the engine.
void AttachFeatures(PageFrame& frame) {
  AttachCompositing(frame);
  AttachUserNavigation(frame.view);
  AttachPageDownloads(frame.view);
  AttachPermissions(frame.view);
  AttachAuthentication(frame.view);
  AttachFormResubmission(frame.view);
  AttachKeys(frame);
  AttachFindBar(frame);
  AttachInspector(frame);
  AttachContextMenu(frame);
  AttachNewWindows(frame);
  AttachBlockedWindows(frame);
  AttachScriptDialogs(frame);
  AttachFailedLoads(frame);
  AttachCertificateErrors(frame);
  AttachProgressLine(frame);
  AttachSpellChecking(frame);
  AttachLinkAddress(frame);
  AttachFullscreen(frame);
}

}  // namespace

PageFrame MakePageFrame(WebKitWebView* view) {
  PageFrame frame;
  frame.view = view;
  frame.root = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  frame.overlay = GTK_OVERLAY(gtk_overlay_new());
  frame.bars = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
  gtk_container_add(GTK_CONTAINER(frame.overlay), GTK_WIDGET(view));
  // The overlay takes all spare height; the bar area gets only what its visible bars need.
  gtk_box_pack_start(GTK_BOX(frame.root), GTK_WIDGET(frame.overlay), TRUE, TRUE, 0);
  gtk_box_pack_end(GTK_BOX(frame.root), GTK_WIDGET(frame.bars), FALSE, FALSE, 0);
  // Must follow the packing, since features add widgets to the frame, as the loading line does to
  // the overlay. The frame is a local here, so a feature keeps the pointers it needs, not the
  // reference.
  AttachFeatures(frame);
  // Shown one by one, because gtk_widget_show_all would also show whatever a feature put in
  // hidden.
  gtk_widget_show(GTK_WIDGET(view));
  gtk_widget_show(GTK_WIDGET(frame.overlay));
  gtk_widget_show(GTK_WIDGET(frame.bars));
  gtk_widget_show(frame.root);
  return frame;
}

void DisconnectWithin(GtkWidget* widget, gpointer data) {
  // Matches on the data pointer alone, whatever the signal or function; handlers connected with
  // other data stay.
  g_signal_handlers_disconnect_matched(widget, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, data);
  // Unlike foreach, forall also reaches a container's internal children.
  if (GTK_IS_CONTAINER(widget))
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer owner) { DisconnectWithin(child, owner); }, data);
}

}  // namespace toolkit::webkit
