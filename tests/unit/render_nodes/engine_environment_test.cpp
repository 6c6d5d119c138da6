#include "toolkit/gtk/webkit/engine_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace toolkit::webkit {
namespace {

constexpr char kSwitch[] = "WEBKIT_DISABLE_COMPOSITING_MODE";
constexpr char kNote[] = "TAMLO_OWN_ENGINE_SWITCH";

std::optional<std::string> Value(const char* value) {
  return value ? std::optional<std::string>(value) : std::nullopt;
}

void SetOrUnset(const char* name, const char* value) {
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

// The variable as a program started through a launch context would see it.
std::optional<std::string> SeenByLaunchedProgram(const char* name) {
  GAppLaunchContext* context = g_app_launch_context_new();
  LeaveOutEngineEnvironment(context);
  gchar** environment = g_app_launch_context_get_environment(context);
  std::optional<std::string> value = Value(g_environ_getenv(environment, name));
  g_strfreev(environment);
  g_object_unref(context);
  return value;
}

struct SwitchCase {
  const char* name;
  bool machineHasGpu;
  const char* valueAtStart;   // the user's, or inherited with the note; nullptr: not set
  const char* inheritedNote;  // as a copy started by the program inherits it; nullptr: none
  std::optional<std::string> engineSees;
  std::optional<std::string> launchedProgramSees;
  bool copyItStartsIsTold;  // a copy of the program started from this one knows it set it
};

const SwitchCase kSwitchCases[] = {
    {"no GPU: compositing off, not handed on", false, nullptr, nullptr, "1", std::nullopt, true},
    {"no GPU, the user asks for compositing", false, "0", nullptr, "0", "0", false},
    {"no GPU, the user turned it off already", false, "1", nullptr, "1", "1", false},
    {"a GPU: WebKit chooses", true, nullptr, nullptr, std::nullopt, std::nullopt, false},
    {"a GPU, the user turned compositing off", true, "1", nullptr, "1", "1", false},
    {"a copy the program started: its switch is not the user's", false, "1", kSwitch, "1",
     std::nullopt, true},
    {"a copy, the user's value since then", false, "0", kSwitch, "0", "0", false},
    {"a copy where a GPU is: WebKit chooses", true, "1", kSwitch, std::nullopt, std::nullopt,
     false},
    {"a note naming something else", false, "1", "OTHER", "1", "1", false},
};

TEST(PrepareEngineEnvironment, SetsTheSwitchWithoutAGpuAndKeepsTheUsersOwn) {
  for (const SwitchCase& row : kSwitchCases) {
    SCOPED_TRACE(row.name);
    SetOrUnset(kSwitch, row.valueAtStart);
    SetOrUnset(kNote, row.inheritedNote);
    PrepareEngineEnvironment(row.machineHasGpu);
    EXPECT_EQ(row.engineSees, Value(std::getenv(kSwitch)));
    EXPECT_EQ(row.launchedProgramSees, SeenByLaunchedProgram(kSwitch));
    EXPECT_EQ(std::nullopt, SeenByLaunchedProgram(kNote));
    EXPECT_EQ(row.copyItStartsIsTold,
              Value(std::getenv(kNote)) == std::optional<std::string>(kSwitch));
  }
  unsetenv(kSwitch);
  unsetenv(kNote);
}

}  // namespace
}  // namespace toolkit::webkit
