#include "toolkit/gtk/webkit/engine_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace toolkit::webkit {
namespace {

// Each is set the same way: the table runs for each, the other one not set at the start.
constexpr const char* kSwitches[] = {"WEBKIT_DISABLE_COMPOSITING_MODE",
                                     "WEBKIT_DISABLE_DMABUF_RENDERER"};
constexpr char kNote[] = "TAMLO_OWN_ENGINE_SWITCH";

std::optional<std::string> Value(const char* value) {
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// The note with "%s" replaced by the switch's name.
std::string NoteFor(const char* pattern, const std::string& name) {
  std::string note = pattern;
  if (std::size_t at = note.find("%s"); at != std::string::npos) note.replace(at, 2, name);
  return note;
}

bool NoteNames(const std::string& name) {
  const char* note = std::getenv(kNote);
  std::string items = "," + std::string(note ? note : "") + ",";
  return items.find("," + name + ",") != std::string::npos;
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
  const char* inheritedNote;  // as a copy started by the program inherits it ("%s": the
                              // switch's name); nullptr: none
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
    {"a copy the program started: its switch is not the user's", false, "1", "%s", "1",
     std::nullopt, true},
    {"a copy, the user's value since then", false, "0", "%s", "0", "0", false},
    {"a copy where a GPU is: WebKit chooses", true, "1", "%s", std::nullopt, std::nullopt, false},
    {"a note naming it after another", true, "1", "OTHER,%s", std::nullopt, std::nullopt, false},
    {"a note naming it before another", true, "1", "%s,OTHER", std::nullopt, std::nullopt, false},
    {"a note naming something else", false, "1", "OTHER", "1", "1", false},
    {"a note naming a longer name", false, "1", "%s_X", "1", "1", false},
};

TEST(PrepareEngineEnvironment, SetsEachSwitchWithoutAGpuAndKeepsTheUsersOwn) {
  for (const char* tested : kSwitches) {
    for (const SwitchCase& row : kSwitchCases) {
      SCOPED_TRACE(std::string(tested) + ": " + row.name);
      for (const char* name : kSwitches) unsetenv(name);
      SetOrUnset(tested, row.valueAtStart);
      std::string note = row.inheritedNote ? NoteFor(row.inheritedNote, tested) : "";
      SetOrUnset(kNote, row.inheritedNote ? note.c_str() : nullptr);
      PrepareEngineEnvironment(row.machineHasGpu);
      EXPECT_EQ(row.engineSees, Value(std::getenv(tested)));
      EXPECT_EQ(row.launchedProgramSees, SeenByLaunchedProgram(tested));
      EXPECT_EQ(std::nullopt, SeenByLaunchedProgram(kNote));
      EXPECT_EQ(row.copyItStartsIsTold, NoteNames(tested));
    }
  }
  for (const char* name : kSwitches) unsetenv(name);
  unsetenv(kNote);
}

// The note a copy inherits names every switch the program set, so the copy forgets them all.
TEST(PrepareEngineEnvironment, ACopyWhereAGpuIsForgetsEverySwitchTheProgramSet) {
  for (const char* name : kSwitches) unsetenv(name);
  unsetenv(kNote);
  PrepareEngineEnvironment(false);
  for (const char* name : kSwitches) EXPECT_EQ("1", Value(std::getenv(name))) << name;
  PrepareEngineEnvironment(true);
  for (const char* name : kSwitches) EXPECT_EQ(std::nullopt, Value(std::getenv(name))) << name;
  EXPECT_EQ(std::nullopt, Value(std::getenv(kNote)));
}

}  // namespace
}  // namespace toolkit::webkit
