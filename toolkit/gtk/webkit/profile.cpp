#include "toolkit/gtk/webkit/profile.h"

#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "toolkit/gtk/webkit/user_folders.h"

namespace toolkit::webkit {

namespace {

constexpr char kProfileFolder[] = "tamlo-web-browser";

// Made if missing, and proved writable by creating a file in it: a folder that exists but
// cannot take files (read-only, someone else's) would fail only later, inside WebKit. Says
// on standard error which folder cannot be used, and why.
bool IsUsableFolder(const std::string& path) {
  std::string probe = path + "/.write-test-XXXXXX";
  int fd = -1;
  if (g_mkdir_with_parents(path.c_str(), 0700) == 0) fd = g_mkstemp(probe.data());
  if (fd < 0) {
    g_printerr("TamloWebBrowser: the profile folder %s cannot be used: %s.\n", path.c_str(),
               g_strerror(errno));
    return false;
  }
  close(fd);
  g_unlink(probe.c_str());
  return true;
}

std::string ProfilePath(const char* base) {
  return std::string(base) + "/" + kProfileFolder;
}

WebKitWebContext* ContextWithManager(WebKitWebsiteDataManager* manager) {
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  return context;
}

WebKitWebContext* NewLastingContext(const std::string& data, const std::string& cache) {
  // Local storage, IndexedDB and the rest go under the data folder, the HTTP cache and HSTS
  // state under the cache folder.
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = ContextWithManager(manager);
  // Cookies are the one kind of data WebKit keeps in memory unless given a file.
  std::string cookies = data + "/cookies.sqlite";
  webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(context),
                                               cookies.c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  return context;
}

// The folders of the profile, and those WebKit makes in it for the web process's sandbox to
// mount (a file there stops the sandbox, and WebKit ends the program).
bool IsUsableProfile(const std::string& data, const std::string& cache) {
  return !UserFoldersReplaced() && IsUsableFolder(data) && IsUsableFolder(data + "/mediakeys") &&
         IsUsableFolder(data + "/mediakeys/v1") && IsUsableFolder(cache);
}

}  // namespace

WebKitWebContext* NewContextWithProfile() {
  std::string data = ProfilePath(g_get_user_data_dir());
  std::string cache = ProfilePath(g_get_user_cache_dir());
  if (IsUsableProfile(data, cache)) return NewLastingContext(data, cache);
  g_printerr("TamloWebBrowser: this session keeps its cookies and site data in memory only.\n");
  return ContextWithManager(webkit_website_data_manager_new_ephemeral());
}

}  // namespace toolkit::webkit
