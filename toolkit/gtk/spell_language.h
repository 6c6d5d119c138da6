// The language spelling is checked in, the same for the favourites list and for web pages:
// the user's own where a dictionary for it is installed, else en_US, else any installed one.
#pragma once

#include <glib.h>

typedef struct _GspellLanguage GspellLanguage;

namespace toolkit::gtk {

// Null when no dictionary is installed. gspell fills its list of languages on first use,
// without a lock, and the dictionaries behind them share counters without one: call it off
// the UI thread (it loads enchant's providers), holding SpellLibraryLock().
const GspellLanguage* DefaultSpellLanguage();

// Held by whoever makes, frees or lists dictionaries, so one does so at a time.
GMutex* SpellLibraryLock();

}  // namespace toolkit::gtk
