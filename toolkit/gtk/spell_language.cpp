/*
 * Takes the language from gspell's default and shares one process-wide lock, which callers take
 * themselves.
 */
#include "toolkit/gtk/spell_language.h"

#include <gspell/gspell.h>

namespace toolkit::gtk {

const GspellLanguage* DefaultSpellLanguage() {
  return gspell_language_get_default();
}

GMutex* SpellLibraryLock() {
  static GMutex lock;
  return &lock;
}

}  // namespace toolkit::gtk
