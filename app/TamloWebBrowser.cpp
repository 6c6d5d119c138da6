// The program's entry point: the command line, then the application object's steps, in order.
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/command_line.h"
#include "browser/Unit1.h"
#include "favourites/Marcadores.h"
#include "resources/version.h"
#include "toolkit/application.h"
#include "toolkit/platform.h"

namespace {

// The answer of an action that ends the program before any window, or -1 to go on.
int AnswerAtOnce(const tamlo::app::CommandLine& line) {
  using tamlo::app::CommandAction;
  switch (line.action) {
    case CommandAction::ShowHelp:
      std::fputs(tamlo::app::UsageText("TamloWebBrowser").c_str(), stdout);
      return 0;
    case CommandAction::ShowVersion:
      std::fputs(tamlo::app::VersionText().c_str(), stdout);
      return 0;
    case CommandAction::Refuse:
      std::fprintf(stderr, "TamloWebBrowser: %s\n", line.message.c_str());
      return tamlo::app::kExitRefused;
    case CommandAction::Browse:
      break;
  }
  return -1;
}

tamlo::app::CommandLine ReadCommandLine(int argc, char** argv) {
  std::vector<std::string_view> arguments(argv + 1, argv + argc);
  std::error_code error;
  std::filesystem::path workingFolder = std::filesystem::current_path(error);
  return tamlo::app::ParseCommandLine(arguments, workingFolder);
}

}  // namespace

int main(int argc, char** argv) {
  tamlo::app::CommandLine line = ReadCommandLine(argc, argv);
  if (int status = AnswerAtOnce(line); status >= 0) return status;
  if (!line.pages.empty()) StartAddress = line.pages.front();

  using toolkit::Application;
  Application->SetApplicationId(String(tamlo::resources::kApplicationId));
  Application->Initialize();
  Application->SetMainFormOnTaskBar(true);
  Application->SetTitle(String(tamlo::resources::kDisplayName));
  Application->CreateForm(Form1);
  Application->CreateForm(LauncherFrm);
  // Each further page opens in a new copy of the program, as Home opens one.
  for (std::size_t i = 1; i < line.pages.size(); ++i)
    toolkit::ShellOpen(toolkit::ExecutablePath(), {line.pages[i]});
  Application->Run();
  return 0;
}
