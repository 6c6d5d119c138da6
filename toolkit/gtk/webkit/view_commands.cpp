/*
 * Sends a page command either to a route kept on the view as object data or to the view itself.
 * RunPageCommand looks the route up at each call, so a change made by RouteCommands counts from
 * the next command on. RunOnView never looks at the route, so a route may end there without coming
 * round again.
 */
#include "toolkit/gtk/webkit/view_commands.h"

#include "toolkit/gtk/webkit/download_window.h"
#include "toolkit/gtk/webkit/find_bar.h"
#include "toolkit/gtk/webkit/fullscreen.h"
#include "toolkit/gtk/webkit/inspector.h"
#include "toolkit/gtk/webkit/print.h"
#include "toolkit/gtk/webkit/zoom.h"

namespace toolkit::webkit {

namespace {

constexpr char kRouteKey[] = "tamlo-command-route";

void DeleteRoute(gpointer route) {
  delete static_cast<CommandRoute*>(route);
}

}  // namespace

void RouteCommands(WebKitWebView* view, CommandRoute route) {
  // Setting null removes the entry, and GObject then runs DeleteRoute on the route that was there.
  if (!route) return g_object_set_data(G_OBJECT(view), kRouteKey, nullptr);
  // The view owns this heap copy: it is deleted when another route replaces it or the view goes.
  g_object_set_data_full(G_OBJECT(view), kRouteKey, new CommandRoute(std::move(route)),
                         DeleteRoute);
}

void RunPageCommand(WebKitWebView* view, PageCommand command) {
  auto* route = static_cast<CommandRoute*>(g_object_get_data(G_OBJECT(view), kRouteKey));
  if (route)
    (*route)(command);
  else
    RunOnView(view, command);
}

void RunOnView(WebKitWebView* view, PageCommand command) {
  // Without a default, a compiler that warns about unhandled enumerators points here when a
  // command is added.
  switch (command) {
    case PageCommand::Reload:
      return webkit_web_view_reload(view);
    case PageCommand::ReloadBypassingCache:
      return webkit_web_view_reload_bypass_cache(view);
    case PageCommand::GoBack:
      return webkit_web_view_go_back(view);
    case PageCommand::GoForward:
      return webkit_web_view_go_forward(view);
    case PageCommand::Stop:
      return webkit_web_view_stop_loading(view);
    case PageCommand::Find:
      return ShowFindBar(view);
    case PageCommand::FindNext:
      return FindAgain(view, FindDirection::Forward);
    case PageCommand::FindPrevious:
      return FindAgain(view, FindDirection::Backward);
    case PageCommand::ZoomIn:
    case PageCommand::ZoomOut:
    case PageCommand::ZoomReset:
      return ChangeZoom(view, command);
    case PageCommand::Print:
      return PrintPage(view);
    case PageCommand::Inspect:
      return ToggleInspector(view);
    case PageCommand::Fullscreen:
      return ToggleFullscreen(view);
    case PageCommand::ShowDownloads:
      return ShowDownloadsWindow(GTK_WIDGET(view));
  }
}

}  // namespace toolkit::webkit
