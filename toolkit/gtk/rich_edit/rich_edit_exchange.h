// What the rich-edit control exchanges with the rest of the desktop besides files: addresses
// and files dropped onto it (for its OnDropAddresses), and the entries its owner adds to its
// context menu. Internal to the rich-edit control.
#pragma once

#include <gtk/gtk.h>

#include "toolkit/rich_edit.h"

namespace toolkit::gtk {

// Hands the view's drops of addresses and files to the control's OnDropAddresses, while it
// has one; any other drop is the view's own.
void AcceptDroppedAddresses(TRichEdit& control, GtkTextView* view);

}  // namespace toolkit::gtk
