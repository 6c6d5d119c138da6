// The program's entry point: the command line, then the application object's steps, in order.
#include <cstdio>
#include <filesystem>
#include <fstream>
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

// A favourites file that is there but does not open as a file to read.
bool FavouritesFileWillNotOpen() {
  namespace fs = std::filesystem;
  const fs::path path(FavouritesPath());
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (status.type() == fs::file_type::not_found) return false;
  return error || !fs::is_regular_file(status) || !std::ifstream(path).is_open();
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
  // The way to the first page does not wait for the favourites window (its list read, its
  // file made), except that a file that will not open gives its error box before the main
  // window. Add and Favoritas make the window sooner when they come first.
  if (FavouritesFileWillNotOpen())
    Application->CreateForm(LauncherFrm);
  else
    Application->CreateFormAfterStart(LauncherFrm);
  // Each further page opens in a new copy of the program, as Home opens one.
  for (std::size_t i = 1; i < line.pages.size(); ++i)
    toolkit::ShellOpen(toolkit::ExecutablePath(), {line.pages[i]});
  Application->Run();
  return 0;
}
