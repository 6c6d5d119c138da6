// The command line: options, addresses and files, and what is refused.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "toolkit/address_text.h"

namespace {

using tamlo::app::CommandAction;
using tamlo::app::ParseCommandLine;

// Each test gets its own folder with two real files, made in SetUp and removed in TearDown,
// because the parser's answer depends on whether a named file exists. The process id in the
// folder's name keeps test programs that run at the same time apart.
class CommandLineTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("tamlo-command-line-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_ / "sub dir");
    std::ofstream(folder_ / "page.html") << "<p>here</p>";
    // The name holds a space, a percent sign, a hash, a question mark and letters outside ASCII,
    // so an address built from it is right only when each of them is escaped.
    std::ofstream(folder_ / "sub dir" / "ünï 100%#?.html") << "<p>there</p>";
    absolutePage_ = (folder_ / "page.html").string();
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // File operands are looked up from folder_, which is passed in, so the tests do not depend on
  // the directory they are started from.
  tamlo::app::CommandLine Parse(std::vector<std::string_view> arguments) const {
    return ParseCommandLine(arguments, folder_);
  }
  // The expected address comes from the same toolkit function the next test pins with literal
  // text, so the table below checks which file was found, not how its name is escaped.
  std::string Address(const std::string& relative) const {
    return toolkit::FileAddress((folder_ / relative).native());
  }

  std::filesystem::path folder_;
  std::string absolutePage_;
};

TEST_F(CommandLineTest, OperandsBecomeThePagesInOrder) {
  struct {
    std::vector<std::string_view> arguments;
    std::vector<std::string> pages;
  } const cases[] = {
      {{}, {}},
      {{"http://127.0.0.1:47831/a.html"}, {"http://127.0.0.1:47831/a.html"}},
      {{"https://example.com/", "about:blank"}, {"https://example.com/", "about:blank"}},
      {{"page.html"}, {Address("page.html")}},
      {{"./sub dir/../page.html"}, {Address("page.html")}},
      {{absolutePage_}, {Address("page.html")}},
      {{"sub dir/ünï 100%#?.html"}, {Address("sub dir/ünï 100%#?.html")}},
      {{"sub dir"}, {Address("sub dir")}},
      // After "--" an argument that looks like an option is a file's name.
      {{"--", "page.html", "http://127.0.0.1:47831/b"},
       {Address("page.html"), "http://127.0.0.1:47831/b"}},
  };
  for (auto& c : cases) {
    auto line = Parse(c.arguments);
    EXPECT_EQ(line.action, CommandAction::Browse) << line.message;
    // An empty argument list has no first element to print, hence the check before indexing.
    EXPECT_EQ(line.pages, c.pages) << (c.arguments.empty() ? "none" : c.arguments[0]);
  }
}

// Escapes are per UTF-8 byte, not per letter: "ü" is the two bytes C3 BC and becomes %C3%BC.
TEST_F(CommandLineTest, FileAddressesEscapeWhatAnAddressCannotHold) {
  EXPECT_EQ(toolkit::FileAddress("/tmp/a b/ünï 100%#?.html"),
            "file:///tmp/a%20b/%C3%BCn%C3%AF%20100%25%23%3F.html");
  EXPECT_EQ(toolkit::FileAddress("/srv/A-z_0.9~/x"), "file:///srv/A-z_0.9~/x");
  EXPECT_EQ(toolkit::FileAddress("/srv/(a)&b=c:d@e!.html"), "file:///srv/(a)&b=c:d@e!.html")
      << "what a path may hold stays as it is";
}

// Arguments are read from left to right and the first one that settles the action ends the
// reading: "--help" hides the unknown option after it, while a missing file before "--help" is
// refused first.
TEST_F(CommandLineTest, HelpAndVersionWinOverEverythingAfterThem) {
  struct {
    std::vector<std::string_view> arguments;
    CommandAction action;
  } const cases[] = {
      {{"--help"}, CommandAction::ShowHelp},
      {{"-h"}, CommandAction::ShowHelp},
      {{"--version"}, CommandAction::ShowVersion},
      {{"http://127.0.0.1:47831/a", "--version"}, CommandAction::ShowVersion},
      {{"--version", "--help"}, CommandAction::ShowVersion},
      {{"--help", "--no-such"}, CommandAction::ShowHelp},
      {{"no-such-file", "--help"}, CommandAction::Refuse},  // read in order
  };
  for (auto& c : cases) EXPECT_EQ(Parse(c.arguments).action, c.action) << c.arguments[0];
}

TEST_F(CommandLineTest, RefusesWithOneLineNamingTheArgument) {
  struct {
    std::vector<std::string_view> arguments;
    // Text the message must contain. The bare hyphen and the empty argument are searched with
    // their quotes, because an empty search text would be found in any message.
    std::string_view named;
  } const cases[] = {
      {{"--no-such"}, "--no-such"},
      {{"-x"}, "-x"},
      {{"-"}, "'-'"},
      {{"--help=yes"}, "--help=yes"},
      {{"no-such-file.html"}, "no-such-file.html"},
      {{"example.com"}, "example.com"},
      {{"http://127.0.0.1:47831/a", "missing.html"}, "missing.html"},
      {{""}, "''"},
      {{"--", "--help"}, "--help"},  // no file of that name
  };
  for (auto& c : cases) {
    auto line = Parse(c.arguments);
    EXPECT_EQ(line.action, CommandAction::Refuse) << c.named;
    EXPECT_NE(line.message.find(c.named), std::string::npos) << line.message;
    EXPECT_EQ(line.message.find('\n'), std::string::npos) << line.message;
    // A refusal drops the pages already accepted: the row with a good address before
    // "missing.html" must still give none.
    EXPECT_TRUE(line.pages.empty());
  }
}

TEST(CommandLineTexts, VersionIsTheNameAndTheProjectVersion) {
  EXPECT_EQ(tamlo::app::VersionText(), "Tamlo Web Browser " TAMLO_EXPECTED_VERSION "\n");
  EXPECT_NE(tamlo::app::UsageText("TamloWebBrowser").find("Usage: TamloWebBrowser [URL-or-FILE"),
            std::string::npos);
}

}  // namespace
