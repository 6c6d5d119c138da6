// Reading whole files and replacing them: what lands on disk, and what a failure says and
// leaves behind.
#include "toolkit/file_io.h"
#include "tests/support/full_disk.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/small_tmpfs.h"
#include "tests/support/unprivileged.h"

#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using toolkit::EFileError;
using toolkit::ReadWholeFile;
using toolkit::ReplaceFileContent;
using toolkit::TemporaryFiles;

namespace {

// Each test gets a folder of its own. Files are written and read back here with plain streams, not
// with the functions under test, so a mistake in those cannot hide itself.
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
  // Refers into folder_, which must therefore be declared first.
  const fs::path& dir_ = folder_.Path();
};

using tamlo::test::MessageAsUnprivileged;

TEST_F(FileIoTest, ReadsTheWholeFileWhateverItsSize) {
  for (std::size_t size :
       {std::size_t{0}, std::size_t{1}, std::size_t{65536}, std::size_t{200001}}) {
    std::string bytes(size, '\0');
    // The pattern repeats every 251 bytes, a prime, so it lines up with no power-of-two block: a
    // block read twice or put in the wrong place changes the result.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 251);
    Put(Path("data"), bytes);
    EXPECT_EQ(ReadWholeFile(Path("data")), bytes) << size << " bytes";
  }
}

TEST_F(FileIoTest, ReadFailuresNameTheFileAndTheReason) {
  fs::create_directory(Path("folder"));
  // Opening a pipe for reading normally blocks until a writer comes, and /dev/zero never ends, so
  // both have to be recognised by their kind before any content is read.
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
  // The old content is the longer one, so bytes left over from it would show. The mode set next,
  // 0640, differs from the common default of 0644, so the check below shows that it was carried
  // over.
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
  // Under the mask 022 a new file's 0666 becomes 0644, the mode checked below. The mask belongs to
  // the whole process, so the former one is put back.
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
  // Order matters: "chained" points to the link "absolute" that the first case made. A relative
  // target counts from the link's own folder. The content names the link, so each case must have
  // written anew.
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
  // Old and new differ in letter and length, and the limit of 1000 bytes cuts the write of 3000
  // short, so a partly written list.ini would show.
  std::string old(4096, 'o');
  Put(Path("list.ini"), old);
  std::string message = tamlo::test::MessageWithFileSizeLimit(
      1000, [&] { ReplaceFileContent(Path("list.ini"), std::string(3000, 'n')); });
  EXPECT_EQ(message, "Cannot write file \"" + Path("list.ini") + "\". File too large");
  EXPECT_EQ(Get(Path("list.ini")), old);
  EXPECT_EQ(Names(dir_), std::vector<std::string>{"list.ini"});
}

TEST_F(FileIoTest, RefusalsNameTheFileAndTheReasonAndChangeNothing) {
  // Nobody but root can create a file in "locked", while "open" allows it to all. The refusal for
  // open/readonly.ini therefore has to come from the file's own mode: replacing it by a rename
  // would need only the folder's permission.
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
  // No temporary file can be made here, so the file itself is overwritten. Its old content is the
  // longer one, which shows that the file is also cut to the new length.
  Put(Path("locked/list.ini"), "old content, longer than the new");
  fs::permissions(Path("locked/list.ini"), fs::perms::all);
  fs::permissions(Path("locked"), fs::perms::owner_read | fs::perms::owner_exec |
                                      fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
  EXPECT_EQ(MessageAsUnprivileged([&] { ReplaceFileContent(Path("locked/list.ini"), "new"); }), "");
  EXPECT_EQ(Get(Path("locked/list.ini")), "new");
}

// Both kinds of temporary file: unnamed where the file system allows, named elsewhere.
class FileIoEachTemporaryTest : public FileIoTest,
                                public ::testing::WithParamInterface<TemporaryFiles> {
 protected:
  void Replace(const std::string& path, std::string_view bytes) const {
    ReplaceFileContent(path, bytes, GetParam());
  }
  // The message of the EFileError a write throws, "" when it throws none.
  std::string MessageOf(const std::string& path, std::string_view bytes) const {
    try {
      Replace(path, bytes);
    } catch (const EFileError& error) {
      return error.what();
    }
    return "";
  }
};

INSTANTIATE_TEST_SUITE_P(Kinds, FileIoEachTemporaryTest,
                         ::testing::Values(TemporaryFiles::kUnnamedWherePossible,
                                           TemporaryFiles::kNamed),
                         [](const auto& row) {
                           return row.param == TemporaryFiles::kNamed ? "named" : "unnamed";
                         });

// Writes to `path` until the file system has no room left.
void FillWithData(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  std::string block(4096, 'f');
  // Whole blocks go first, then single bytes for a remainder too small for a block. A short write
  // still counts as progress; a loop ends when write returns -1.
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  while (::write(fd, block.data(), 1) > 0) {
  }
  ::close(fd);
}

// Makes empty files in `folder` until the file system has no inode left.
void FillWithFiles(const fs::path& folder) {
  for (int i = 0;; ++i) {
    // With O_EXCL an existing name fails instead of being opened again, so each success has used
    // up a new inode.
    int fd = ::open((folder / ("inode-" + std::to_string(i))).c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return;
    ::close(fd);
  }
}

// A list of 67 entries, as big as the one a full disk once tore.
std::string OldList() {
  // The header is 12 bytes; the loop stops at 4056, the first size not below 4054, and the closing
  // brace makes 4057. That fits in one page of 4096 bytes and lies between the 3000 and 8000 bytes
  // that the cases below write.
  std::string list = "{\\rtf1\\ansi ";
  for (int i = 0; list.size() < 4054; ++i)
    list += "http://127.0.0.1:47831/" + std::to_string(i) + "\\par ";
  return list + "}";
}

// On a full disk or one without a free inode, a write fails with its reason and the old file
// stays byte for byte, with nothing beside it; in place (a folder that allows no new file),
// the room is reserved first, so a lack of it changes nothing either.
TEST_P(FileIoEachTemporaryTest, WithoutRoomTheOldFileStaysByteForByte) {
  // The two in-place cases differ in size: 8000 bytes need more room than the old list takes up on
  // the full disk, while 3000 fit into it, so that write succeeds. "%" stands for the path of the
  // list, filled in once that is known.
  struct Case {
    const char* name;
    const char* options;
    bool inPlace;
    std::function<void(const fs::path&)> fill;
    std::size_t newSize;
    const char* message;  // "" for a write that succeeds
  } cases[] = {
      {"no room for data", "size=64k", false, [](const fs::path& d) { FillWithData(d / "filler"); },
       8000, "Cannot write file \"%\". No space left on device"},
      {"no inode", "size=1m,nr_inodes=8", false, [](const fs::path& d) { FillWithFiles(d); }, 8000,
       "Cannot create file \"%\". No space left on device"},
      {"in place without room", "size=64k", true,
       [](const fs::path& d) { FillWithData(d / "filler"); }, 8000,
       "Cannot write file \"%\". No space left on device"},
      {"in place with room for the new content", "size=64k", true,
       [](const fs::path& d) { FillWithData(d / "filler"); }, 3000, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path mountPoint = dir_ / "small";
    fs::create_directory(mountPoint);
    std::string failures = tamlo::test::InSmallTmpfs(mountPoint, c.options, [&]() -> std::string {
      const std::string list = (mountPoint / "list.ini").string();
      const std::string old = OldList();
      // The list has to be there before the filling, which would leave it no room or no inode.
      Put(list, old);
      c.fill(mountPoint);
      const std::vector<std::string> namesBefore = Names(mountPoint);
      const std::string bytes(c.newSize, 'n');
      std::string message;
      if (c.inPlace) {
        // The file is writable and its folder is not, which forces the write in place. Root would
        // not be bound by this, hence the unprivileged call.
        fs::permissions(list, fs::perms::all);
        fs::permissions(mountPoint, fs::perms::owner_read | fs::perms::owner_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
        message = MessageAsUnprivileged([&] { Replace(list, bytes); });
      } else {
        message = MessageOf(list, bytes);
      }
      std::string expected = c.message;
      if (auto at = expected.find('%'); at != std::string::npos) expected.replace(at, 1, list);
      // Findings are gathered as text because the outcome comes back through InSmallTmpfs as a
      // string. An empty expected message means success, and then the file must hold the new
      // bytes, otherwise the old ones.
      std::string wrong;
      if (message != expected) wrong += "message \"" + message + "\"; ";
      if (Get(list) != (expected.empty() ? bytes : old)) wrong += "the file changed; ";
      if (Names(mountPoint) != namesBefore) wrong += "files beside it changed; ";
      return wrong;
    });
    // Without the small file system the cases cannot be tried, so the test is skipped, not failed.
    if (failures == tamlo::test::kNoTmpfs) GTEST_SKIP() << failures;
    EXPECT_EQ(failures, "");
    fs::remove(mountPoint);
  }
}

// Keeps an exclusive lock on `path` in a child process, as a copy of the program writing that
// temporary file would, until the object goes.
class LockHolder {
 public:
  // Two pipes keep parent and child in step. The child reports on "ready" once it has called
  // flock, then sleeps in a read of release_. The destructor closes the write end, which ends that
  // read, and the child's exit drops the lock.
  explicit LockHolder(const std::string& path) {
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(release_) != 0) return;
    child_ = ::fork();
    // The child has to close its copy of the write end first, or its own read would never see the
    // end of the pipe.
    if (child_ == 0) {
      ::close(release_[1]);
      int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      ::flock(fd, LOCK_EX);
      char byte = 1;
      ssize_t ignored = ::write(ready[1], &byte, 1);
      ignored = ::read(release_[0], &byte, 1);
      (void)ignored;
      ::_exit(0);
    }
    char byte;
    // Blocks until the child has reported; without this the replacement under test could run first
    // and find the file unlocked or absent.
    ssize_t ignored = ::read(ready[0], &byte, 1);
    (void)ignored;
    ::close(ready[0]);
    ::close(ready[1]);
  }
  ~LockHolder() {
    ::close(release_[1]);
    ::waitpid(child_, nullptr, 0);
    ::close(release_[0]);
  }

 private:
  int release_[2] = {-1, -1};
  pid_t child_ = -1;
};

TEST_P(FileIoEachTemporaryTest, StaleTemporaryFilesAreRemovedOthersWritingAreNot) {
  Put(Path("list.ini"), "old");
  // Both names have ".tmp-" and six characters after the file's name, and nobody holds a lock on
  // them.
  const std::vector<std::string> stale = {".list.ini.tmp-abc123", ".list.ini.tmp-ZZZZZZ"};
  for (const std::string& name : stale) Put(Path(name), "left by a killed write");
  // Near the pattern, but none has the ".tmp-" part, so all of them must survive.
  const std::vector<std::string> kept = {
      ".list.ini.abc12",   ".list.ini.abc1234", ".list.ini.ab-123",
      ".other.ini.abc123", "list.ini.abc123",   ".list.ini.backup",
  };
  for (const std::string& name : kept) Put(Path(name), "not ours");
  fs::create_directory(Path(".list.ini.tmp-folder"));
  // This name matches the pattern too, but the file is locked; the folder above also matches and
  // stays because it is a directory. The holder lives until the test ends, so the lock covers the
  // replacement.
  LockHolder inFlight(Path(".list.ini.tmp-Writer"));

  Replace(Path("list.ini"), "new");

  EXPECT_EQ(Get(Path("list.ini")), "new");
  std::vector<std::string> expected = kept;
  expected.insert(expected.end(), {".list.ini.tmp-Writer", ".list.ini.tmp-folder", "list.ini"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(dir_), expected);
}

// Runs `write` in a child process again and again until it is killed; false when a write
// failed.
pid_t StartWritingForever(const std::function<void()>& write) {
  // The parent gets the child's process id. The child never returns: it loops until killed, or
  // leaves with status 3 when a write throws. _exit skips the exit handlers inherited from the
  // test program.
  pid_t child = ::fork();
  if (child == 0) {
    try {
      for (;;) write();
    } catch (...) {
      ::_exit(3);
    }
  }
  return child;
}

TEST_P(FileIoEachTemporaryTest, WritesKilledAtAnyMomentLeaveNoTemporaryFile) {
  const std::string list = Path("list.ini");
  // Letters and lengths differ, so a mixture of both or a copy cut short equals neither.
  const std::string first(200000, 'a'), second(150000, 'b');
  Put(list, first);
  for (int kill = 0; kill < 50; ++kill) {
    pid_t writer = StartWritingForever([&] {
      Replace(list, second);
      Replace(list, first);
    });
    // The delays run from 0 to 4800 microseconds in steps of 200, twice over, so that the kills
    // fall at different stages of a write.
    std::this_thread::sleep_for(std::chrono::microseconds(200 * (kill % 25)));
    ::kill(writer, SIGKILL);
    int status = 0;
    ::waitpid(writer, &status, 0);
    // A child that left by itself with status 3 was not signalled, which marks a failed write.
    ASSERT_TRUE(WIFSIGNALED(status)) << "a write failed";
    const std::string content = Get(list);
    ASSERT_TRUE(content == first || content == second) << content.size() << " bytes";
  }
  // A killed write may leave its temporary file behind; this last, undisturbed one has to clear it
  // away before the names are compared.
  Replace(list, "last");
  EXPECT_EQ(Names(dir_), std::vector<std::string>{"list.ini"});
}

// Two copies of the program writing at once (Home) never take each other's temporary file for
// a stale one: every write of both succeeds.
TEST_P(FileIoEachTemporaryTest, TwoWritersAtOnceNeverRemoveEachOthersFile) {
  const std::string list = Path("list.ini");
  Put(list, "start");
  auto writeMany = [&](char letter) {
    pid_t child = ::fork();
    if (child == 0) {
      try {
        // A writer whose temporary file was taken away by the other would throw, and its child
        // would end with status 3. The 300 writes, from 5000 to 5299 bytes long, give the two many
        // chances to meet.
        for (int i = 0; i < 300; ++i) Replace(list, std::string(5000 + i, letter));
      } catch (...) {
        ::_exit(3);
      }
      ::_exit(0);
    }
    return child;
  };
  pid_t one = writeMany('x'), two = writeMany('y');
  for (pid_t writer : {one, two}) {
    int status = 0;
    ::waitpid(writer, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write failed";
  }
  EXPECT_EQ(Names(dir_), std::vector<std::string>{"list.ini"});
}

// A file replaced by its first bytes and a new tail: the bytes kept come from the file itself,
// and only while it is still the file whose identity was given.
TEST_P(FileIoEachTemporaryTest, ATailReplacesTheEndOfTheFileItWasMeantFor) {
  using toolkit::IdentityOf;
  using toolkit::ReplaceFileTail;
  const std::string path = Path("list.ini");
  const std::string old = "{\\rtf1 first\\par second\\par last}\n" + std::string(200000, 'x');
  // The identity returned by a write, the one asked for by path and the one taken while reading
  // have to agree, since a tail is accepted only for a matching one.
  const toolkit::FileIdentity written = ReplaceFileContent(path, old, GetParam());
  EXPECT_EQ(IdentityOf(path), written);
  std::optional<toolkit::FileIdentity> read;
  EXPECT_EQ(ReadWholeFile(path, &read), old);
  EXPECT_EQ(read, written);

  // Each case works on the result of the one before. The first cuts 5 bytes off, so the second
  // keeps the whole file and appends. The third keeps 23 bytes, "{\rtf1 first\par second", and the
  // fourth replaces everything.
  struct Case {
    const char* name;
    std::uint64_t kept;
    std::string tail;
  } cases[] = {
      {"a tail alone after a long prefix", old.size() - 5, ""},
      {"all kept", old.size() - 5, "and more"},
      {"a paragraph more", 23, "last\\par more}\n"},
      {"nothing kept", 0, "{\\rtf1 new}"},
  };
  std::string expected = old;
  toolkit::FileIdentity identity = written;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto next = ReplaceFileTail(path, identity, c.kept, c.tail, GetParam());
    ASSERT_TRUE(next.has_value());
    expected = expected.substr(0, c.kept) + c.tail;
    EXPECT_EQ(Get(path), expected);
    EXPECT_EQ(IdentityOf(path), next);
    // Each write has to give a new identity, or an outdated one could not be recognised; the next
    // call therefore passes the latest.
    EXPECT_NE(*next, identity);
    identity = *next;
  }
  EXPECT_EQ(Names(dir_), std::vector<std::string>{"list.ini"});

  // Another writer, or a length beyond the file: nothing is written.
  const toolkit::FileIdentity before = identity;
  ReplaceFileContent(path, "someone else's", GetParam());
  // This call is refused for its outdated identity, the next for keeping 100 bytes of a file of
  // 14, the last because there is no file: even with 0 bytes kept it is not created.
  EXPECT_FALSE(ReplaceFileTail(path, before, 3, "tail", GetParam()).has_value());
  EXPECT_EQ(Get(path), "someone else's");
  EXPECT_FALSE(ReplaceFileTail(path, *IdentityOf(path), 100, "tail", GetParam()).has_value());
  EXPECT_FALSE(ReplaceFileTail(Path("missing.ini"), before, 0, "tail", GetParam()).has_value());
  EXPECT_FALSE(fs::exists(Path("missing.ini")));
  EXPECT_EQ(Names(dir_), std::vector<std::string>{"list.ini"});
}

// A tail prepared ahead: the file's first bytes already in a file of their own, which the
// next replacement of this file with those bytes takes; for any other it is left alone.
TEST_F(FileIoTest, APreparedTailIsTakenOnlyByTheReplacementItWasMadeFor) {
  using toolkit::IdentityOf;
  using toolkit::PrepareTail;
  using toolkit::ReplaceFileTail;
  const std::string path = Path("list.ini");
  const std::string old = "{\\rtf1 first\\par last}\n" + std::string(100000, 'x');
  toolkit::FileIdentity identity = ReplaceFileContent(path, old);
  ::chmod(path.c_str(), 0640);
  // Read again after the mode change, so that the preparation is for the file as it now is. The
  // mode, 0640, is checked near the end, to show that a replacement from a prepared file carries
  // it over too.
  identity = *IdentityOf(path);

  auto prepared = PrepareTail(path, identity, 19);
  ASSERT_NE(prepared, nullptr);
  EXPECT_EQ(Names(dir_), std::vector<std::string>{"list.ini"});  // it has no name
  // Another length, another file: not taken.
  auto other = ReplaceFileTail(path, identity, 18, "T}\n", TemporaryFiles::kUnnamedWherePossible,
                               prepared.get());
  // The 19 bytes prepared do not suit the 18 asked for, yet the write succeeds without them.
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(Get(path), old.substr(0, 18) + "T}\n");
  // Now the length suits the preparation, but the file has been replaced since, so nothing is
  // written.
  EXPECT_FALSE(ReplaceFileTail(path, identity, 19, "late}\n", TemporaryFiles::kUnnamedWherePossible,
                               prepared.get())
                   .has_value());

  identity = *other;
  // Prepared anew for the current file. Its first 14 bytes are still those of old, since the write
  // above kept 18. The cut falls inside "\par", as positions are counted in bytes alone.
  prepared = PrepareTail(path, identity, 14);
  ASSERT_NE(prepared, nullptr);
  const auto written = ReplaceFileTail(path, identity, 14, "more\\par last}\n",
                                       TemporaryFiles::kUnnamedWherePossible, prepared.get());
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(Get(path), old.substr(0, 14) + "more\\par last}\n");
  EXPECT_EQ(IdentityOf(path), written);
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Names(dir_), std::vector<std::string>{"list.ini"});

  // A file changed since it was prepared for: nothing prepared.
  ReplaceFileContent(path, "changed");
  // The first identity is outdated; the second is current, but 100 bytes are more than the 7 in
  // the file.
  EXPECT_EQ(PrepareTail(path, *written, 3), nullptr);
  EXPECT_EQ(PrepareTail(path, *IdentityOf(path), 100), nullptr);
}

}  // namespace
