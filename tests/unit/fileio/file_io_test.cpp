// Reading whole files and replacing them: what lands on disk, and what a failure says and
// leaves behind.
#include "toolkit/file_io.h"
#include "tests/support/full_disk.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/unprivileged.h"

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using toolkit::EFileError;
using toolkit::ReadWholeFile;
using toolkit::ReplaceFileContent;

namespace {

class FileIoTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  static void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Get(const std::string& path) {
    std::ostringstream content;
    content << std::ifstream(path, std::ios::binary).rdbuf();
    return content.str();
  }
  std::vector<std::string> Names(const fs::path& folder) const {
    std::vector<std::string> names;
    for (auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // An unprivileged child must be able to reach the folders below.
  tamlo::test::ScratchFolder folder_{"fileio"};
  const fs::path& dir_ = folder_.Path();
};

using tamlo::test::MessageAsUnprivileged;

TEST_F(FileIoTest, ReadsTheWholeFileWhateverItsSize) {
  for (std::size_t size :
       {std::size_t{0}, std::size_t{1}, std::size_t{65536}, std::size_t{200001}}) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 251);
    Put(Path("data"), bytes);
    EXPECT_EQ(ReadWholeFile(Path("data")), bytes) << size << " bytes";
  }
}

TEST_F(FileIoTest, ReadFailuresNameTheFileAndTheReason) {
  fs::create_directory(Path("folder"));
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", Path("endless"));
  struct Case {
    std::string path, message;
  } cases[] = {
      {Path("missing"), "Cannot open file \"" + Path("missing") + "\". No such file or directory"},
      {Path("folder"), "Cannot open file \"" + Path("folder") + "\". Is a directory"},
      // Neither waits for a writer nor reads without end.
      {Path("pipe"), "Cannot open file \"" + Path("pipe") + "\". It is not a regular file"},
      {Path("endless"), "Cannot open file \"" + Path("endless") + "\". It is not a regular file"},
  };
  for (auto& c : cases) {
    try {
      ReadWholeFile(c.path);
      ADD_FAILURE() << c.path << " was read";
    } catch (const EFileError& error) {
      EXPECT_EQ(error.what(), c.message);
      EXPECT_EQ(error.Path(), c.path);
    }
  }
}

TEST_F(FileIoTest, ReplacesTheContentKeepsThePermissionsAndLeavesNoTemporaryFile) {
  Put(Path("list.ini"), "old content that is longer than the new one");
  fs::permissions(Path("list.ini"),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ReplaceFileContent(Path("list.ini"), "new");
  EXPECT_EQ(Get(Path("list.ini")), "new");
  EXPECT_EQ(fs::status(Path("list.ini")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Names(dir_), std::vector<std::string>{"list.ini"});
}

TEST_F(FileIoTest, CreatesAMissingFileWithTheUsersDefaultPermissions) {
  mode_t previous = ::umask(022);
  ReplaceFileContent(Path("new.ini"), "{\\rtf1 x}");
  ::umask(previous);
  EXPECT_EQ(Get(Path("new.ini")), "{\\rtf1 x}");
  EXPECT_EQ(fs::status(Path("new.ini")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
}

TEST_F(FileIoTest, WritesThroughSymbolicLinksToTheirTargets) {
  fs::create_directory(Path("real"));
  Put(Path("real/list.ini"), "old");
  struct Case {
    std::string link, target;
  } cases[] = {
      {"absolute", Path("real/list.ini")},
      {"relative", "real/list.ini"},
      {"chained", "absolute"},
  };
  for (auto& c : cases) {
    fs::create_symlink(c.target, Path(c.link));
    ReplaceFileContent(Path(c.link), "through " + c.link);
    EXPECT_TRUE(fs::is_symlink(Path(c.link))) << c.link;
    EXPECT_EQ(Get(Path("real/list.ini")), "through " + c.link);
  }
  EXPECT_EQ(Names(Path("real")), std::vector<std::string>{"list.ini"});

  fs::create_symlink("real/later.ini", Path("dangling"));
  ReplaceFileContent(Path("dangling"), "created");
  EXPECT_EQ(Get(Path("real/later.ini")), "created");
}

TEST_F(FileIoTest, AWriteThatFailsHalfWayLeavesTheOldFileWhole) {
  std::string old(4096, 'o');
  Put(Path("list.ini"), old);
  std::string message = tamlo::test::MessageWithFileSizeLimit(
      1000, [&] { ReplaceFileContent(Path("list.ini"), std::string(3000, 'n')); });
  EXPECT_EQ(message, "Cannot write file \"" + Path("list.ini") + "\". File too large");
  EXPECT_EQ(Get(Path("list.ini")), old);
  EXPECT_EQ(Names(dir_), std::vector<std::string>{"list.ini"});
}

TEST_F(FileIoTest, RefusalsNameTheFileAndTheReasonAndChangeNothing) {
  fs::create_directory(Path("locked"));
  Put(Path("locked/present.ini"), "old");
  fs::permissions(Path("locked/present.ini"),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(Path("locked"), fs::perms::owner_read | fs::perms::owner_exec |
                                      fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
  fs::create_directory(Path("open"));
  fs::permissions(Path("open"), fs::perms::all);
  Put(Path("open/readonly.ini"), "old");
  fs::permissions(Path("open/readonly.ini"),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::create_directory(Path("open/folder.ini"));
  ASSERT_EQ(::mkfifo(Path("open/pipe.ini").c_str(), 0666), 0);
  struct Case {
    std::string path, reason;
  } cases[] = {
      {Path("open/pipe.ini"), "It is not a regular file"},  // rather than wait for a reader
      {Path("locked/absent.ini"), "Permission denied"},
      {Path("locked/present.ini"), "Permission denied"},
      {Path("open/readonly.ini"), "Permission denied"},
      {Path("open/folder.ini"), "Is a directory"},
      {Path("nowhere/list.ini"), "No such file or directory"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(MessageAsUnprivileged([&] { ReplaceFileContent(c.path, "new"); }),
              "Cannot create file \"" + c.path + "\". " + c.reason);
  }
  EXPECT_EQ(Get(Path("locked/present.ini")), "old");
  EXPECT_EQ(Get(Path("open/readonly.ini")), "old");
  EXPECT_EQ(Names(Path("locked")), std::vector<std::string>{"present.ini"});
  EXPECT_EQ(Names(Path("open")),
            (std::vector<std::string>{"folder.ini", "pipe.ini", "readonly.ini"}));
}

TEST_F(FileIoTest, AFolderThatAllowsNoNewFileHasAWritableFileWrittenInPlace) {
  fs::create_directory(Path("locked"));
  Put(Path("locked/list.ini"), "old content, longer than the new");
  fs::permissions(Path("locked/list.ini"), fs::perms::all);
  fs::permissions(Path("locked"), fs::perms::owner_read | fs::perms::owner_exec |
                                      fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
  EXPECT_EQ(MessageAsUnprivileged([&] { ReplaceFileContent(Path("locked/list.ini"), "new"); }), "");
  EXPECT_EQ(Get(Path("locked/list.ini")), "new");
}

}  // namespace
