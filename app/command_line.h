// What the program's command line asks for: TamloWebBrowser [--help | --version | URL-or-FILE ...].
// Plain C++: read before the toolkit starts, so --help and --version open no window and touch
// no file.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tamlo::app {

enum class CommandAction { Browse, ShowHelp, ShowVersion, Refuse };

struct CommandLine {
  CommandAction action = CommandAction::Browse;
  // The addresses to open, the main window's first; empty for the start page.
  std::vector<std::string> pages;
  // For Refuse: one line naming the argument and what is wrong with it.
  std::string message;
};

// An argument is an option (from "-" on, until "--"), a path to an existing file or folder,
// relative to workingFolder (made a file: address), or an absolute address, in that order.
CommandLine ParseCommandLine(std::span<const std::string_view> arguments,
                             const std::filesystem::path& workingFolder);

std::string UsageText(std::string_view programName);
std::string VersionText();

// The exit status of each action that ends the program at once.
inline constexpr int kExitRefused = 2;

}  // namespace tamlo::app
