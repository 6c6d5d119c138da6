// Whether this machine has a GPU that WebKit's accelerated compositing can use, found from
// the DRM render nodes alone: a few file-system reads, no GL context (which would cost tens
// of milliseconds before the first view). No GTK or WebKit here, so it is tested on its own.
#pragma once

#include <string>
#include <vector>

namespace toolkit::webkit {

struct RenderNode {
  std::string name;    // "renderD128"
  bool usable;         // this user may open it for reading and writing
  std::string driver;  // the kernel driver behind it ("i915", "amdgpu", "vgem"), or ""
};

// The render nodes below devFolder ("/dev/dri"), with their drivers from sysFolder
// ("/sys/class/drm").
std::vector<RenderNode> FindRenderNodes(const std::string& devFolder, const std::string& sysFolder);

// True when some node is usable and driven by real graphics hardware; false when there is
// none (Xvfb, containers, most virtual machines and remote desktops), when only software
// drivers offer nodes, or when Mesa is told to render in software (LIBGL_ALWAYS_SOFTWARE set
// to anything but "0" or "false"; libglAlwaysSoftware null when unset).
bool HasHardwareGpu(const std::vector<RenderNode>& nodes, const char* libglAlwaysSoftware);

}  // namespace toolkit::webkit
