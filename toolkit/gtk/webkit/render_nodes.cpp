/*
 * Lists the entries of a device folder whose names start with "renderD", noting for each whether
 * this process may open it and which driver its sysfs link names. A second step decides from that
 * list alone whether one of them counts as hardware, so it also works on a list made by hand.
 */
#include "toolkit/gtk/webkit/render_nodes.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace toolkit::webkit {

namespace {

namespace fs = std::filesystem;

// Kernel drivers that offer a render node without graphics hardware behind it: Mesa renders
// on the processor there, as it does with no node at all.
constexpr std::array<std::string_view, 2> kSoftwareDrivers = {"vgem", "vkms"};

// The link's last component is the driver's name: a target ending in "drivers/i915" gives "i915".
// A link that cannot be read gives "".
std::string DriverOf(const fs::path& sysNode) {
  std::error_code error;
  fs::path driver = fs::read_symlink(sysNode / "device" / "driver", error);
  return error ? std::string() : driver.filename().string();
}

// An empty name counts as software, so a node whose driver could not be read never passes for a
// GPU.
bool IsSoftwareDriver(const std::string& driver) {
  return driver.empty() || std::find(kSoftwareDrivers.begin(), kSoftwareDrivers.end(), driver) !=
                               kSoftwareDrivers.end();
}

// Null means no, but a variable set to an empty string means yes.
bool SaysYes(const char* value) {
  return value && std::string_view(value) != "0" && std::string_view(value) != "false";
}

}  // namespace

std::vector<RenderNode> FindRenderNodes(const std::string& devFolder,
                                        const std::string& sysFolder) {
  std::vector<RenderNode> nodes;
  std::error_code error;
  // With the error code, a folder that cannot be opened gives an empty list instead of an
  // exception.
  for (const fs::directory_entry& entry : fs::directory_iterator(devFolder, error)) {
    std::string name = entry.path().filename().string();
    if (name.rfind("renderD", 0) != 0) continue;
    nodes.push_back({name, access(entry.path().c_str(), R_OK | W_OK) == 0,
                     DriverOf(fs::path(sysFolder) / name)});
  }
  std::sort(nodes.begin(), nodes.end(),
            [](const RenderNode& a, const RenderNode& b) { return a.name < b.name; });
  return nodes;
}

bool HasHardwareGpu(const std::vector<RenderNode>& nodes, const char* libglAlwaysSoftware) {
  if (SaysYes(libglAlwaysSoftware)) return false;
  return std::any_of(nodes.begin(), nodes.end(), [](const RenderNode& node) {
    return node.usable && !IsSoftwareDriver(node.driver);
  });
}

}  // namespace toolkit::webkit
