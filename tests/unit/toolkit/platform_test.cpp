// What the program asks of the system: the short date of the user's locale, and the file
// checks the favourites window relies on.
#include "toolkit/platform.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <filesystem>
#include <fstream>

#include "tests/support/case_name.h"

namespace {

namespace fs = std::filesystem;

struct DateCase {
  const char* locale;
  const char* date;
};

// GoogleTest finds this by argument-dependent lookup and prints the locale in place of the
// struct's raw bytes.
void PrintTo(const DateCase& c, std::ostream* out) {
  *out << c.locale;
}

class ShortDate : public testing::TestWithParam<DateCase> {};

TEST_P(ShortDate, FollowsTheLocalesShortDateFormat) {
  // A null locale only queries the current one. The result is copied because a later setlocale
  // call may overwrite the buffer it points to.
  std::string saved = std::setlocale(LC_ALL, nullptr);
  // A failed setlocale changes nothing, so skipping here leaves no locale to restore.
  if (!std::setlocale(LC_ALL, GetParam().locale)) GTEST_SKIP() << GetParam().locale << " missing";
  std::tm day{};
  // tm counts years from 1900 and months from 0, so 126 and 11 mean December 2026. Day 18 cannot
  // be taken for a month, which exposes swapped fields.
  day.tm_year = 2026 - 1900;
  day.tm_mon = 11;
  day.tm_mday = 18;
  // Noon keeps the date the same even if mktime shifts the time by an hour for daylight saving.
  day.tm_hour = 12;
  std::string date = toolkit::ShortDate(std::mktime(&day));
  // The locale belongs to the whole process, so it is restored before the check and whatever its
  // outcome.
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(date, GetParam().date);
}

INSTANTIATE_TEST_SUITE_P(Table, ShortDate,
                         testing::Values(DateCase{"C", "12/18/26"},
                                         DateCase{"en_US.UTF-8", "12/18/2026"},
                                         DateCase{"de_DE.UTF-8", "18.12.2026"},
                                         DateCase{"fr_FR.UTF-8", "18/12/2026"},
                                         DateCase{"ja_JP.UTF-8", "2026年12月18日"}),
                         tamlo::test::RowNamedBy<&DateCase::locale>());

class FavouritesFileChecks : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    folder_ = fs::temp_directory_path() / ("tamlo-platform-" + std::to_string(getpid()));
    fs::create_directories(folder_);
    std::ofstream(folder_ / "file") << "x";
    fs::create_directory(folder_ / "dir");
    fs::create_symlink(folder_ / "file", folder_ / "link-to-file");
    fs::create_symlink(folder_ / "dir", folder_ / "link-to-dir");
    // The target is never created; making a symbolic link does not require one.
    fs::create_symlink(folder_ / "gone", folder_ / "dangling");
  }
  // remove_all deletes the links themselves and does not follow them.
  void TearDown() override { fs::remove_all(folder_); }
  std::string Path(const char* name) const { return (folder_ / name).string(); }

  fs::path folder_;
};

// Links are judged by what they lead to: the one to a directory fails like the directory, and the
// dangling one like a missing file.
TEST_F(FavouritesFileChecks, AFileOrALinkToOneExistsADirectoryDoesNot) {
  EXPECT_TRUE(toolkit::FileExists(Path("file")));
  EXPECT_TRUE(toolkit::FileExists(Path("link-to-file")));
  EXPECT_FALSE(toolkit::FileExists(Path("dir")));
  EXPECT_FALSE(toolkit::FileExists(Path("link-to-dir")));
  EXPECT_FALSE(toolkit::FileExists(Path("dangling")));
  EXPECT_FALSE(toolkit::FileExists(Path("missing")));
}

TEST_F(FavouritesFileChecks, CreatesAnEmptyFileOrSaysItCouldNot) {
  EXPECT_TRUE(toolkit::CreateEmptyFile(Path("new.ini")));
  EXPECT_EQ(fs::file_size(folder_ / "new.ini"), 0u);
  // The missing parent folder is not created along the way.
  EXPECT_FALSE(toolkit::CreateEmptyFile(Path("no-such-dir/new.ini")));
  EXPECT_FALSE(toolkit::CreateEmptyFile(Path("dir")));
  // A file that appeared meanwhile (another copy of the program) keeps its content.
  EXPECT_FALSE(toolkit::CreateEmptyFile(Path("file")));
  // SetUp wrote the single byte "x"; a size of 1 shows that the refused call did not truncate the
  // file.
  EXPECT_EQ(fs::file_size(folder_ / "file"), 1u);
}

TEST(ExecutablePath, IsTheRunningProgramAndItsFolderEndsWithASeparator) {
  std::string path = toolkit::ExecutablePath();
  // Compares the identity of the files, not the spelling of their paths, and follows the /proc
  // link to the program.
  EXPECT_TRUE(fs::equivalent(path, "/proc/self/exe"));
  EXPECT_EQ(toolkit::ExtractFilePath(path), fs::path(path).parent_path().string() + "/");
  EXPECT_EQ(toolkit::ExtractFilePath("/opt/tamlo/TamloWebBrowser"), "/opt/tamlo/");
  // Without a separator there is no folder part, so the result is empty and not "/" or "./".
  EXPECT_EQ(toolkit::ExtractFilePath("TamloWebBrowser"), "");
}

}  // namespace
