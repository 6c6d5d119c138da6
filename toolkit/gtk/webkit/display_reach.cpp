#include "toolkit/gtk/webkit/display_reach.h"

#include <gtk/gtk.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "toolkit/gtk/webkit/web_context.h"

namespace toolkit::webkit {

namespace {

bool IsSocket(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

// An X display on the local machine (":0", "unix:0.0") through /tmp/.X11-unix, a Wayland
// display through its socket in XDG_RUNTIME_DIR.
bool SandboxCanReachDisplay() {
  GdkDisplay* display = gdk_display_get_default();
  const char* shown = display ? gdk_display_get_name(display) : nullptr;
  const std::string name = shown ? shown : "";
  if (name.empty()) return false;
  std::size_t colon = name.rfind(':');
  if (colon == std::string::npos) {  // a Wayland socket name
    if (name.front() == '/') return IsSocket(name);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && IsSocket(std::string(runtime) + "/" + name);
  }
  std::string host = name.substr(0, colon);
  if (!host.empty() && host != "unix") return false;
  std::string number = name.substr(colon + 1, name.find('.', colon) - colon - 1);
  return !number.empty() && IsSocket("/tmp/.X11-unix/X" + number);
}

}  // namespace

bool WebProcessCanReachDisplay() {
  return !SandboxEnabled() || SandboxCanReachDisplay();
}

}  // namespace toolkit::webkit
