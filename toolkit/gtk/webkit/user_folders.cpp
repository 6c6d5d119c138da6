#include "toolkit/gtk/webkit/user_folders.h"

#include <ftw.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

namespace toolkit::webkit {

namespace {

struct UserFolder {
  const char* variable;    // the XDG variable that names it
  const char* underHome;   // where it is when the variable is unset
  bool written;            // the sandbox's font cache is made and written in it
  const char* mounted[4];  // what the sandbox binds below it (WebKitGTK 2.50, measured)
};

constexpr UserFolder kUserFolders[] = {
    {"XDG_DATA_HOME", ".local/share", false, {"fonts", "themes", nullptr}},
    {"XDG_CONFIG_HOME", ".config", false, {"fontconfig", "gtk-3.0", "pulse", nullptr}},
    {"XDG_CACHE_HOME", ".cache", true, {"fontconfig", nullptr}},
};

std::string replacement;  // the private folder made for this session, if any

std::string FolderOf(const UserFolder& folder) {
  const char* set = std::getenv(folder.variable);
  if (set && *set == '/') return set;  // GLib takes only an absolute path
  const char* home = std::getenv("HOME");
  return std::string(home ? home : g_get_home_dir()) + "/" + folder.underHome;
}

// Why the sandbox could not mount `path`: nothing when it is a folder or missing (bubblewrap
// skips what does not exist), else the reason, such as a file on the way to it.
int MountProblem(const std::string& path, bool mustBeFolder) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return errno == ENOENT ? 0 : errno;
  return mustBeFolder && !S_ISDIR(status.st_mode) ? ENOTDIR : 0;
}

// A missing folder is made where it belongs; a link to nothing cannot be, nor a folder that
// must take files but is read-only.
int BaseProblem(const std::string& path, bool written) {
  struct stat status;
  if (lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode) &&
      stat(path.c_str(), &status) != 0)
    return errno;
  if (int problem = MountProblem(path, true)) return problem;
  if (written && access(path.c_str(), F_OK) == 0 && access(path.c_str(), W_OK | X_OK) != 0)
    return errno;
  return 0;
}

// The first path of the folder, or below it, that stops the sandbox, with the reason.
bool FindProblem(const UserFolder& folder, std::string& path, int& error) {
  std::string base = FolderOf(folder);
  path = base;
  if ((error = BaseProblem(base, folder.written)) != 0) return true;
  for (const char* const* below = folder.mounted; *below; ++below) {
    path = base + "/" + *below;
    if ((error = MountProblem(path, false)) != 0) return true;
  }
  return false;
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  std::remove(path);  // best effort: what cannot go stays, the rest goes on
  return 0;
}

void RemoveReplacement() {
  if (!replacement.empty()) nftw(replacement.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// A private folder for this session, made the first time one is needed.
const std::string& Replacement() {
  if (!replacement.empty()) return replacement;
  gchar* made = g_dir_make_tmp("tamlo-web-browser-XXXXXX", nullptr);
  replacement = made ? made : "";
  g_free(made);
  if (!replacement.empty()) std::atexit(RemoveReplacement);
  return replacement;
}

}  // namespace

void CheckUserFolders() {
  static bool checked = false;
  if (std::exchange(checked, true)) return;
  for (const UserFolder& folder : kUserFolders) {
    std::string path;
    int error = 0;
    if (!FindProblem(folder, path, error) || Replacement().empty()) continue;
    g_printerr("TamloWebBrowser: the folder %s cannot be used: %s.\n", path.c_str(),
               g_strerror(error));
    std::string own = Replacement() + "/" + folder.underHome;
    g_mkdir_with_parents(own.c_str(), 0700);
    g_setenv(folder.variable, own.c_str(), TRUE);
  }
}

bool UserFoldersReplaced() {
  return !replacement.empty();
}

}  // namespace toolkit::webkit
