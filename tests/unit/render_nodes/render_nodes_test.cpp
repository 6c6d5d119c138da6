/*
 * Tests GPU detection in two halves: turning a device folder and a sysfs folder into a list of
 * nodes, and deciding from such a list, plus Mesa's software switch, whether there is hardware to
 * render on. The decision runs over a table of hand-made lists. The listing runs on a fake folder
 * tree that the fixture builds, and its last test feeds the found nodes into the decision.
 */
#include "toolkit/gtk/webkit/render_nodes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/scratch_folder.h"

namespace toolkit::webkit {
namespace {

namespace fs = std::filesystem;

struct GpuCase {
  const char* name;
  std::vector<RenderNode> nodes;
  const char* libglAlwaysSoftware;
  bool hasGpu;
};

// A node counts only when it may be opened and its driver is known and not virtual. One such node
// is enough: vgem on renderD128 with nouveau on renderD129 gives true. The switch "1" overrules a
// good node, while "0" and "false" do not.
const GpuCase kGpuCases[] = {
    {"no render node (Xvfb, containers)", {}, nullptr, false},
    {"an Intel GPU", {{"renderD128", true, "i915"}}, nullptr, true},
    {"an AMD GPU", {{"renderD128", true, "amdgpu"}}, nullptr, true},
    {"a GPU this user may not open", {{"renderD128", false, "i915"}}, nullptr, false},
    {"only a virtual GEM node", {{"renderD128", true, "vgem"}}, nullptr, false},
    {"only a virtual KMS node", {{"renderD128", true, "vkms"}}, nullptr, false},
    {"a node of unknown driver", {{"renderD128", true, ""}}, nullptr, false},
    {"a software node, then a GPU",
     {{"renderD128", true, "vgem"}, {"renderD129", true, "nouveau"}},
     nullptr,
     true},
    {"a GPU while Mesa is told to render in software", {{"renderD128", true, "i915"}}, "1", false},
    {"a GPU, software rendering turned off with 0", {{"renderD128", true, "i915"}}, "0", true},
    {"a GPU, software rendering turned off with false",
     {{"renderD128", true, "i915"}},
     "false",
     true},
};

TEST(HasHardwareGpu, DecidesFromTheNodesAndMesasSwitch) {
  for (const GpuCase& row : kGpuCases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.hasGpu, HasHardwareGpu(row.nodes, row.libglAlwaysSoftware));
  }
}

class FindRenderNodesTest : public ::testing::Test {
 protected:
  fs::path Dev() const { return scratch_.Path() / "dev"; }
  fs::path Sys() const { return scratch_.Path() / "sys"; }

  // A device node as a plain file, and its sysfs entry whose device/driver link names
  // `driver` (none when empty), as the kernel lays them out.
  void AddNode(const std::string& name, const std::string& driver) {
    fs::create_directories(Dev());
    std::ofstream(Dev() / name).put('\0');
    fs::create_directories(Sys() / name / "device");
    // The target is not created, so the link dangles: the driver's name can come only from the
    // last part of the link's own text, not from following it.
    if (!driver.empty())
      fs::create_directory_symlink("../../../bus/pci/drivers/" + driver,
                                   Sys() / name / "device" / "driver");
  }

  tamlo::test::ScratchFolder scratch_{"render-nodes-test"};
};

TEST_F(FindRenderNodesTest, NoDeviceFolderGivesNoNode) {
  EXPECT_TRUE(FindRenderNodes(Dev().string(), Sys().string()).empty());
}

TEST_F(FindRenderNodesTest, ReadsEachRenderNodeWithItsDriverAndSkipsCardNodes) {
  // Added out of order, so renderD128 coming first below shows that the result is sorted by name.
  AddNode("renderD129", "vgem");
  AddNode("renderD128", "i915");
  AddNode("card0", "i915");
  AddNode("renderD130", "");
  std::vector<RenderNode> nodes = FindRenderNodes(Dev().string(), Sys().string());
  ASSERT_EQ(3u, nodes.size());
  EXPECT_EQ("renderD128", nodes[0].name);
  EXPECT_EQ("i915", nodes[0].driver);
  EXPECT_TRUE(nodes[0].usable);
  EXPECT_EQ("renderD129", nodes[1].name);
  EXPECT_EQ("vgem", nodes[1].driver);
  EXPECT_EQ("renderD130", nodes[2].name);
  EXPECT_EQ("", nodes[2].driver);
  EXPECT_TRUE(HasHardwareGpu(nodes, nullptr));
}

}  // namespace
}  // namespace toolkit::webkit
