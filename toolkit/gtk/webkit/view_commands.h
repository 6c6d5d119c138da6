// Where a page's keys, pointer buttons and context-menu entries send their commands. A view
// of a new window carries them out itself; the main pane's engine routes them through its
// pane, so the main window's buttons and caption follow as they do for the toolbar.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>

#include "toolkit/page_commands.h"

namespace toolkit::webkit {

using CommandRoute = std::function<void(PageCommand)>;

// From now on the commands of `view` go to `route` rather than to the view itself; an empty
// route sends them to the view again.
void RouteCommands(WebKitWebView* view, CommandRoute route);

// What the features call: the command goes its view's way.
void RunPageCommand(WebKitWebView* view, PageCommand command);

// Carries out `command` on the view itself, with no pane in between.
void RunOnView(WebKitWebView* view, PageCommand command);

}  // namespace toolkit::webkit
