// Where the favourites list is written. A favourites file that exists but could not be read
// in this run is never replaced (its entries would be lost for the document shown instead):
// the list goes to a recovery file beside it, and the error box says so, naming both.
#pragma once

#include <ctime>
#include <functional>

#include "toolkit/object.h"

class FavouritesFile {
 public:
  explicit FavouritesFile(toolkit::String path = {}) : path_(std::move(path)) {}

  const toolkit::String& Path() const { return path_; }
  // The file exists and reading it failed: until it has been read, it is not written.
  void ReadFailed() { mayReplace_ = false; }
  // The file was read, or written, as a whole.
  void Read() { mayReplace_ = true; }
  bool MayReplace() const { return mayReplace_; }

  // Writes the list through `write` to the file, or while the file may not be replaced, to
  // the recovery file of this run (made the first time, "<file>.recovered-<date>-<time>.rtf"
  // with a number added when that name is taken) and then throws the message naming both.
  void Save(const std::function<void(const toolkit::String& path)>& write,
            std::time_t now = std::time(nullptr));
  // The recovery file of this run, "" until the first write needed one.
  const toolkit::String& RecoveryPath() const { return recoveryPath_; }

 private:
  toolkit::String path_;
  bool mayReplace_ = true;
  toolkit::String recoveryPath_;
};
