#include "toolkit/platform.h"

#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

#include <filesystem>

#include <glib.h>

namespace toolkit {

String ExecutablePath() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? String() : path.string();
}

String ExtractFilePath(const String& path) {
  auto slash = path.rfind('/');
  return slash == String::npos ? String() : path.substr(0, slash + 1);
}

bool FileExists(const String& path) {
  std::error_code error;
  auto status = std::filesystem::status(path, error);
  return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

bool CreateEmptyFile(const String& path) {
  // O_EXCL: a file another copy of the program made in the meantime is left as it is.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::optional<String> FileOfAddress(const String& address) {
  gchar* path = g_filename_from_uri(address.c_str(), nullptr, nullptr);
  if (!path) return std::nullopt;
  String file(path);
  g_free(path);
  return file;
}

String ShortDate(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[128];
  std::size_t length = std::strftime(text, sizeof text, "%x", &local);
  return String(text, length);
}

String LocaleCodeset() {
  return nl_langinfo(CODESET);
}

void ShellOpen(const String& path, const std::vector<String>& arguments) {
  // Without G_SPAWN_DO_NOT_REAP_CHILD, GLib starts the program through an intermediate
  // process, so the new copy is detached from this one and never left a zombie. The copy
  // inherits this environment, with it the engine's switches and the note that this program
  // set them (engine_environment.h), so it never hands them on as the user's.
  std::vector<gchar*> argv{const_cast<gchar*>(path.c_str())};
  for (const String& argument : arguments) argv.push_back(const_cast<gchar*>(argument.c_str()));
  argv.push_back(nullptr);
  g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace toolkit
