/*
 * Sends the list to the favourites file or, while that may not be replaced, to a recovery file;
 * the second way ends in an exception even when the write succeeded.
 */
#include "favourites/favourites_file.h"

#include <stdexcept>

#include "toolkit/document_file.h"
#include "toolkit/file_io.h"

namespace {

toolkit::String LeftAsItWas(const toolkit::String& path) {
  return "The favourites file \"" + path + "\" could not be read, so it is left as it was";
}

}  // namespace

void FavouritesFile::Save(const std::function<void(const toolkit::String&)>& write,
                          std::time_t now) {
  if (mayReplace_) {
    write(path_);
    return;
  }
  try {
    // The name is kept, so later saves write the same recovery file again.
    if (recoveryPath_.empty()) recoveryPath_ = toolkit::NewStampedFile(path_, "recovered", now);
    write(recoveryPath_);
  } catch (const toolkit::EFileError& error) {
    throw std::runtime_error(LeftAsItWas(path_) + ". " + error.what());
  }
  throw std::runtime_error(LeftAsItWas(path_) + "; the list was saved to \"" + recoveryPath_ +
                           "\" instead");
}
