#include "toolkit/gtk/webkit/engine_environment.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "toolkit/gtk/webkit/render_nodes.h"

namespace toolkit::webkit {

namespace {

// The switches set without a GPU: compositing off, and with it the DMA-BUF renderer, which
// only composited pages use and whose probe costs the UI process some 4 MiB at the first load.
constexpr const char* kNoGpuSwitches[] = {"WEBKIT_DISABLE_COMPOSITING_MODE",
                                          "WEBKIT_DISABLE_DMABUF_RENDERER"};
// Names the switches this program set itself (comma-separated), so that a copy of the program
// it starts (which inherits them all) knows they are not the user's.
constexpr char kOwnSwitches[] = "TAMLO_OWN_ENGINE_SWITCH";

// Whether each switch is this process's own: a value the user gave is theirs to pass on.
bool& SetHere(std::size_t index) {
  static bool set[std::size(kNoGpuSwitches)] = {};
  return set[index];
}

bool Equals(const char* value, const char* expected) {
  return value && std::strcmp(value, expected) == 0;
}

bool NoteNames(const char* note, std::string_view name) {
  std::string_view rest = note ? note : "";
  while (!rest.empty()) {
    std::size_t comma = rest.find(',');
    if (rest.substr(0, comma) == name) return true;
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  return false;
}

// The switches as a copy of this program inherited them from the copy that set them, left
// out, and the note with them: this process decides for itself. A value changed since is the
// user's.
void ForgetInheritedSwitches() {
  const char* note = std::getenv(kOwnSwitches);
  for (const char* name : kNoGpuSwitches)
    if (NoteNames(note, name) && Equals(std::getenv(name), "1")) unsetenv(name);
  unsetenv(kOwnSwitches);
}

}  // namespace

bool MachineHasGpu() {
  static const bool hasGpu = HasHardwareGpu(FindRenderNodes("/dev/dri", "/sys/class/drm"),
                                            std::getenv("LIBGL_ALWAYS_SOFTWARE"));
  return hasGpu;
}

void PrepareEngineEnvironment(bool machineHasGpu) {
  ForgetInheritedSwitches();
  std::string note;
  for (std::size_t i = 0; i < std::size(kNoGpuSwitches); ++i) {
    const char* name = kNoGpuSwitches[i];
    SetHere(i) = !machineHasGpu && !std::getenv(name) && setenv(name, "1", 0) == 0;
    if (!SetHere(i)) continue;
    if (!note.empty()) note += ',';
    note += name;
  }
  if (!note.empty()) setenv(kOwnSwitches, note.c_str(), 1);
}

void LeaveOutEngineEnvironment(GAppLaunchContext* context) {
  g_app_launch_context_unsetenv(context, kOwnSwitches);
  for (std::size_t i = 0; i < std::size(kNoGpuSwitches); ++i)
    if (SetHere(i)) g_app_launch_context_unsetenv(context, kNoGpuSwitches[i]);
}

}  // namespace toolkit::webkit
