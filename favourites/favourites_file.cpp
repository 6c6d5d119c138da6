#include "favourites/favourites_file.h"

#include <cerrno>
#include <stdexcept>

#include "toolkit/file_io.h"

namespace {

toolkit::String RecoveryName(const toolkit::String& path, std::time_t now, int attempt) {
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::size_t length = std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
  toolkit::String name = path + ".recovered-" + toolkit::String(stamp, length);
  if (attempt > 1) name += "-" + std::to_string(attempt);
  return name + ".rtf";
}

// A name of its own, made as an empty file, so that no other copy's recovery file is replaced.
toolkit::String NewRecoveryFile(const toolkit::String& path, std::time_t now) {
  toolkit::String name;
  for (int attempt = 1; attempt <= 100; ++attempt) {
    name = RecoveryName(path, now, attempt);
    if (toolkit::CreateNewFile(name)) return name;
  }
  throw toolkit::EFileError("create", name, EEXIST);
}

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
    if (recoveryPath_.empty()) recoveryPath_ = NewRecoveryFile(path_, now);
    write(recoveryPath_);
  } catch (const toolkit::EFileError& error) {
    throw std::runtime_error(LeftAsItWas(path_) + ". " + error.what());
  }
  throw std::runtime_error(LeftAsItWas(path_) + "; the list was saved to \"" + recoveryPath_ +
                           "\" instead");
}
