// The question the engine's features put to the user (may this site do that?): a dialog
// beside the page's window that does not block the main loop. Closing it refuses.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "toolkit/object.h"

namespace toolkit::webkit {

struct Question {
  String title;     // the dialog's caption
  String headline;  // what is asked, naming the site
  String detail;    // one line more, may be empty
  String yes;       // the accepting button, such as "Allow"
  String no;        // the refusing button, such as "Deny"
};

// Shows the question near `near` (a widget of the page's window) and calls `answer` once,
// with true only for the accepting button. Returns the dialog, which destroys itself after
// answering.
GtkWidget* Ask(GtkWidget* near, const Question& question, std::function<void(bool)> answer);

// The window a widget of a page belongs to, for dialogs to stand beside.
GtkWindow* WindowOf(GtkWidget* widget);

}  // namespace toolkit::webkit
