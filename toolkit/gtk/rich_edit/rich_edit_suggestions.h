// The context menu's Spelling Suggestions entry over a misspelt word. It opens at once with
// Ignore All and Add; the suggestions, which take a dictionary 10-50 ms to find, come from a
// worker thread and go into the entry's menu when they are found. Internal to the rich-edit
// control.
#pragma once

#include <gtk/gtk.h>

#include <memory>

typedef struct _GspellLanguage GspellLanguage;

namespace toolkit::gtk {

class SpellSuggestions {
 public:
  SpellSuggestions();
  // A search under way is dropped; the worker's dictionary is freed on a worker.
  ~SpellSuggestions();
  SpellSuggestions(const SpellSuggestions&) = delete;
  SpellSuggestions& operator=(const SpellSuggestions&) = delete;

  // The entry for the misspelt word between `start` and `end` of `buffer`, its suggestions in
  // `language`. A suggestion chosen replaces the word, if it is still there; Ignore All and
  // Add go to the buffer's checker.
  GtkWidget* MenuEntry(GtkTextBuffer* buffer, const GtkTextIter& start, const GtkTextIter& end,
                       const GspellLanguage* language);

  struct Worker;

 private:
  std::shared_ptr<Worker> worker_;
};

}  // namespace toolkit::gtk
