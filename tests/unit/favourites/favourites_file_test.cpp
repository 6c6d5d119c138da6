// Where the favourites list is written: the file itself, or while the file that exists could
// not be read, a recovery file beside it that no other copy's recovery file collides with.
#include "favourites/favourites_file.h"

#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/scratch_folder.h"
#include "tests/support/unprivileged.h"
#include "toolkit/file_io.h"

namespace fs = std::filesystem;

namespace {

std::string Get(const fs::path& path) {
  std::ostringstream content;
  content << std::ifstream(path, std::ios::binary).rdbuf();
  return content.str();
}

class FavouritesFileTest : public ::testing::Test {
 protected:
  // The expected recovery name spells kNow out in UTC, so the zone is fixed before a name is made;
  // tzset makes the C library take up the changed variable.
  void SetUp() override {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    std::ofstream(list_, std::ios::binary) << "old list";
  }
  // Saves `bytes` as the program does; the message of what it threw, "" when nothing.
  std::string Save(FavouritesFile& file, const std::string& bytes) {
    // The callback receives the path that FavouritesFile chose. A save diverted to a recovery file
    // also ends in an exception although the bytes were written, so a message here does not mean
    // that nothing was saved.
    try {
      file.Save([&](const toolkit::String& path) { toolkit::ReplaceFileContent(path, bytes); },
                kNow);
    } catch (const std::exception& error) {
      return error.what();
    }
    return "";
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (auto& entry : fs::directory_iterator(folder_.Path()))
      names.push_back(entry.path().filename());
    // The order of a directory's entries is unspecified, so they are sorted before any comparison.
    std::sort(names.begin(), names.end());
    return names;
  }

  static constexpr std::time_t kNow = 1797627912;  // 2026-12-18 21:05:12 UTC
  // Members are initialised in the order of declaration: list_ needs folder_, and recovery_ needs
  // list_.
  tamlo::test::ScratchFolder folder_{"favourites"};
  const std::string list_ = (folder_.Path() / "TamloWebBrowser.ini").string();
  const std::string recovery_ = list_ + ".recovered-2026-12-18-210512.rtf";
};

TEST_F(FavouritesFileTest, AFileThatWasReadOrNeverFailedIsWrittenItself) {
  FavouritesFile file(list_);
  EXPECT_EQ(Save(file, "first"), "");
  EXPECT_EQ(Get(list_), "first");
  // Read() cancels the failure noted before it; otherwise the save would go to a recovery file.
  file.ReadFailed();
  file.Read();  // a later read succeeded
  EXPECT_EQ(Save(file, "second"), "");
  EXPECT_EQ(Get(list_), "second");
  EXPECT_EQ(Names(), std::vector<std::string>{"TamloWebBrowser.ini"});
}

TEST_F(FavouritesFileTest, AFileThatCouldNotBeReadIsKeptAndTheListGoesToARecoveryFile) {
  FavouritesFile file(list_);
  file.ReadFailed();
  const std::string message = "The favourites file \"" + list_ +
                              "\" could not be read, so it is left as it was; the list was "
                              "saved to \"" +
                              recovery_ + "\" instead";
  EXPECT_EQ(Save(file, "list and a new entry"), message);
  EXPECT_EQ(Get(list_), "old list");
  EXPECT_EQ(Get(recovery_), "list and a new entry");
  // Every later write of the run goes to the same recovery file.
  EXPECT_EQ(Save(file, "list at exit"), message);
  EXPECT_EQ(Get(recovery_), "list at exit");
  EXPECT_EQ(Get(list_), "old list");
  EXPECT_EQ(file.RecoveryPath(), recovery_);
}

TEST_F(FavouritesFileTest, ARecoveryFileOfTheSameSecondIsNotReplaced) {
  // kNow is the same in each test, so this file has the very name the save would pick first. The
  // save must put "-2" before ".rtf" instead of overwriting it.
  std::ofstream(recovery_, std::ios::binary) << "another copy's list";
  FavouritesFile file(list_);
  file.ReadFailed();
  const std::string second = list_ + ".recovered-2026-12-18-210512-2.rtf";
  EXPECT_NE(Save(file, "mine").find("\"" + second + "\""), std::string::npos);
  EXPECT_EQ(Get(recovery_), "another copy's list");
  EXPECT_EQ(Get(second), "mine");
}

TEST_F(FavouritesFileTest, ARecoveryFileThatCannotBeMadeSaysWhyAndNamesBothFiles) {
  // Without write permission no file can be created in the folder. Root is not held back by
  // permission bits, so the save runs through MessageAsUnprivileged, and the bits for others let
  // that user read the folder.
  fs::permissions(folder_.Path(), fs::perms::owner_read | fs::perms::owner_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
  FavouritesFile file(list_);
  file.ReadFailed();
  std::string message = tamlo::test::MessageAsUnprivileged([&] {
    file.Save([](const toolkit::String& path) { toolkit::ReplaceFileContent(path, "x"); }, kNow);
  });
  // One message carries both reasons: why the list was diverted, and why the recovery file could
  // not be made.
  EXPECT_EQ(message, "The favourites file \"" + list_ +
                         "\" could not be read, so it is left as it was. Cannot create file \"" +
                         recovery_ + "\". Permission denied");
  EXPECT_EQ(Get(list_), "old list");
  EXPECT_EQ(Names(), std::vector<std::string>{"TamloWebBrowser.ini"});
}

}  // namespace
