#include "toolkit/gtk/webkit/engine_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace toolkit::webkit {
namespace {

constexpr char kSwitch[] = "WEBKIT_DISABLE_COMPOSITING_MODE";

std::optional<std::string> Value(const char* value) {
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// The switch as a program started through a launch context would see it.
std::optional<std::string> SwitchOfLaunchedProgram() {
  GAppLaunchContext* context = g_app_launch_context_new();
  LeaveOutEngineEnvironment(context);
  gchar** environment = g_app_launch_context_get_environment(context);
  std::optional<std::string> value = Value(g_environ_getenv(environment, kSwitch));
  g_strfreev(environment);
  g_object_unref(context);
  return value;
}

struct SwitchCase {
  const char* name;
  bool machineHasGpu;
  const char* usersValue;  // nullptr: not set
  std::optional<std::string> engineSees;
  std::optional<std::string> launchedProgramSees;
};

const SwitchCase kSwitchCases[] = {
    {"no GPU: compositing off, not handed on", false, nullptr, "1", std::nullopt},
    {"no GPU, the user asks for compositing", false, "0", "0", "0"},
    {"no GPU, the user turned it off already", false, "1", "1", "1"},
    {"a GPU: WebKit chooses", true, nullptr, std::nullopt, std::nullopt},
    {"a GPU, the user turned compositing off", true, "1", "1", "1"},
};

TEST(PrepareEngineEnvironment, SetsTheSwitchWithoutAGpuAndKeepsTheUsersOwn) {
  for (const SwitchCase& row : kSwitchCases) {
    SCOPED_TRACE(row.name);
    if (row.usersValue)
      setenv(kSwitch, row.usersValue, 1);
    else
      unsetenv(kSwitch);
    PrepareEngineEnvironment(row.machineHasGpu);
    EXPECT_EQ(row.engineSees, Value(std::getenv(kSwitch)));
    EXPECT_EQ(row.launchedProgramSees, SwitchOfLaunchedProgram());
  }
  unsetenv(kSwitch);
}

}  // namespace
}  // namespace toolkit::webkit
