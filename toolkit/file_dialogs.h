// The standard dialogs that ask for a file to open or a name to save under.
#pragma once

#include <optional>
#include <vector>

#include "toolkit/form.h"

namespace toolkit {

struct FileFilter {
  String name;                   // "Bookmark files"
  std::vector<String> patterns;  // "*.html"
};

// Asks for an existing file, over `owner` and modal for it; nullopt when the user cancels.
// Every file can still be chosen with the dialog's "All files".
std::optional<String> ChooseFileToOpen(const TForm& owner, const String& title,
                                       const FileFilter& filter);
// Asks for a file name to write, offering `suggestedName` and asking before an existing file
// is replaced; nullopt when the user cancels.
std::optional<String> ChooseFileToSave(const TForm& owner, const String& title,
                                       const String& suggestedName, const FileFilter& filter);

}  // namespace toolkit
