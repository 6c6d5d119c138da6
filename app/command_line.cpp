/*
 * Turns the program's arguments into one CommandLine and makes the help and version texts.
 * Arguments are read left to right; the first that asks for help or version, or cannot be used,
 * ends the reading and drops the pages gathered so far. Each operand goes through AddressOf, whose
 * empty answer means refusal.
 */
#include "app/command_line.h"

#include "resources/version.h"
#include "toolkit/address_text.h"
#include "toolkit/browser_pane.h"

namespace tamlo::app {

namespace {

CommandLine Refused(std::string message) {
  return {CommandAction::Refuse, {}, std::move(message)};
}

// The address an operand names, or empty when it names none.
std::string AddressOf(std::string_view operand, const std::filesystem::path& workingFolder) {
  // Joined to workingFolder, an empty operand would name that folder itself and open it.
  if (operand.empty()) return {};
  std::error_code error;
  // An absolute operand replaces workingFolder here. From /home/a, ../b.html ends as /home/b.html;
  // with workingFolder empty, a relative operand stays relative and is not tried as a file.
  std::filesystem::path path = workingFolder / std::filesystem::path(operand);
  if (path.is_absolute() && std::filesystem::exists(path, error))
    return toolkit::FileAddress(path.lexically_normal().native());
  if (toolkit::IsAbsoluteAddress(operand)) return std::string(operand);
  return {};
}

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string_view> arguments,
                             const std::filesystem::path& workingFolder) {
  CommandLine line;
  bool options = true;
  for (std::string_view argument : arguments) {
    // Only the first -- is dropped; after it, -x.html or another -- is an operand.
    if (options && argument == "--") {
      options = false;
      continue;
    }
    // A lone - also lands here and is refused.
    if (options && argument.starts_with("-")) {
      if (argument == "--help" || argument == "-h") return {CommandAction::ShowHelp, {}, {}};
      if (argument == "--version") return {CommandAction::ShowVersion, {}, {}};
      return Refused("unknown option '" + std::string(argument) + "' (--help lists the options)");
    }
    std::string address = AddressOf(argument, workingFolder);
    if (address.empty())
      return Refused("'" + std::string(argument) +
                     "' is neither an absolute address (with its scheme) nor an existing file");
    line.pages.push_back(std::move(address));
  }
  return line;
}

std::string UsageText(std::string_view programName) {
  std::string name(programName);
  return "Usage: " + name + " [URL-or-FILE ...]\n" +
         "Opens the first address or file in the browser window (the start page without one),\n"
         "and each further one in a window of its own.\n"
         "\n"
         "  --help     print this help and exit\n"
         "  --version  print the name and version and exit\n";
}

std::string VersionText() {
  return std::string(resources::kDisplayName) + " " + std::string(resources::kVersion) + "\n";
}

}  // namespace tamlo::app
