// The download rules: safe names, numbered names, the partial file and its publication.
#include "toolkit/download_files.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/unprivileged.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace toolkit;

namespace {

// The suggested name is a C string, so no case can hold a zero byte. Names longer than the limit
// are built as std::string in the second table of the test below.
struct NameCase {
  const char* suggested;
  std::string safe;
};

// Separators become underscores, while leading dots and outer spaces, a trailing dot, and control
// and direction characters are dropped. So "../../etc/passwd" loses its first two dots and each
// slash turns into "_", giving "_.._etc_passwd". Each byte that is not valid UTF-8 becomes an
// underscore of its own: an encoded surrogate leaves three. A name with nothing left falls back to
// "download".
TEST(SafeDownloadName, KeepsOrdinaryNamesAndCleansHostileOnes) {
  const std::string longStem(300, 'a');
  // 150 characters but 300 bytes, so a limit counted in characters would let this name through
  // uncut.
  const std::string longUtf8 = [] {
    std::string s;
    for (int i = 0; i < 150; ++i) s += "\xC3\xA9";  // é, two bytes each
    return s;
  }();
  const NameCase cases[] = {
      {"notes.txt", "notes.txt"},
      {"Año nuevo €.pdf", "Año nuevo €.pdf"},
      {"archive.tar.gz", "archive.tar.gz"},
      {"../../etc/passwd", "_.._etc_passwd"},
      {"/etc/passwd", "_etc_passwd"},
      {"C:\\Users\\x\\report.doc", "C:_Users_x_report.doc"},
      {".bashrc", "bashrc"},
      {"...hidden", "hidden"},
      {"..", "download"},
      {".", "download"},
      {"", "download"},
      {"   ", "download"},
      {"  spaced name.txt  ", "spaced name.txt"},
      {"trailing dot.", "trailing dot"},
      {"line\nbreak\t.txt", "linebreak.txt"},
      {"bell\x07\x7f.txt", "bell.txt"},
      {"c1\xC2\x85.txt", "c1.txt"},                       // U+0085, a C1 control
      {"invoice\xE2\x80\xAEtxt.exe", "invoicetxt.exe"},   // right-to-left override
      {"isolate\xE2\x81\xA6x.sh", "isolatex.sh"},         // U+2066
      {"bad\xFF\xFEutf8.txt", "bad__utf8.txt"},           // invalid bytes
      {"overlong\xC0\xAF.txt", "overlong__.txt"},         // an overlong "/"
      {"surrogate\xED\xA0\x80.txt", "surrogate___.txt"},  // an encoded surrogate
      {"cut\xE2\x82", "cut__"},                           // a sequence cut short
  };
  for (const auto& c : cases) EXPECT_EQ(SafeDownloadName(c.suggested), c.safe) << c.suggested;

  // The stem is cut and the extension kept. The literal lengths fit a limit of 200 bytes and must
  // change with it: 196 + 4 for ".txt" is 200. With an "a" in front, 195 bytes would remain for
  // the stem, which would split an é, so 194 are kept and the name ends at 199.
  const struct {
    std::string suggested, safe;
  } long_cases[] = {
      {longStem + ".txt", std::string(kMaxDownloadNameBytes - 4, 'a') + ".txt"},
      {longStem, std::string(kMaxDownloadNameBytes, 'a')},
      {"x." + longStem, "x." + std::string(kMaxDownloadNameBytes - 2, 'a')},  // no real ext
      {longUtf8 + ".txt", longUtf8.substr(0, 196) + ".txt"},                  // cut between é
      {"a" + longUtf8 + ".txt", "a" + longUtf8.substr(0, 194) + ".txt"},      // never inside é
  };
  for (const auto& c : long_cases) {
    std::string safe = SafeDownloadName(c.suggested);
    EXPECT_EQ(safe, c.safe) << c.suggested.size() << " bytes";
    EXPECT_LE(safe.size(), kMaxDownloadNameBytes);
  }
}

// The number goes before the last dot only, hence "archive.tar (2).gz", and at the end of a name
// without a dot. Number 0 stands for the plain name, which lets a search start from 0 and try the
// unnumbered name first.
TEST(NumberedName, PutsTheNumberBeforeTheExtension) {
  const struct {
    const char* name;
    unsigned number;
    const char* numbered;
  } cases[] = {
      {"notes.txt", 0, "notes.txt"},       {"notes.txt", 1, "notes (1).txt"},
      {"notes.txt", 12, "notes (12).txt"}, {"archive.tar.gz", 2, "archive.tar (2).gz"},
      {"README", 1, "README (1)"},         {"v1.2 notes.txt", 3, "v1.2 notes (3).txt"},
      {"download", 4, "download (4)"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberedName(c.name, c.number), c.numbered) << c.name;
}

// The callback is asked about one candidate name after another and its first true ends the search.
// The number returned is therefore the one whose name the callback accepted last.
TEST(FirstClaimedNumber, TakesTheFirstFreeNumberFromWhereItStarts) {
  const struct {
    std::set<std::string> taken;
    unsigned first;
    unsigned expected;
  } cases[] = {
      {{}, 0, 0},
      {{"a.txt"}, 0, 1},
      {{"a.txt", "a (1).txt", "a (2).txt"}, 0, 3},
      {{"a (1).txt"}, 0, 0},  // a gap is no reason to number
      {{"a.txt", "a (2).txt"}, 0, 1},
      {{"a (1).txt"}, 1, 2},
  };
  for (const auto& c : cases) {
    std::vector<std::string> tried;
    unsigned number = FirstClaimedNumber(
        "a.txt",
        [&](const std::string& name) {
          tried.push_back(name);
          return !c.taken.count(name);
        },
        c.first);
    EXPECT_EQ(number, c.expected);
    // Both ends count: starting at 1 with "a (1).txt" taken, the names tried are "a (1).txt" and
    // "a (2).txt", which is 2 - 1 + 1. A callback that claims by creating a file must not be
    // called again for a name it has accepted.
    EXPECT_EQ(tried.size(), c.expected - c.first + 1) << "each candidate is tried once";
  }
  // A callback that refuses every name must end in an error, not in an endless search.
  EXPECT_THROW(FirstClaimedNumber("a.txt", [](const std::string&) { return false; }), EFileError);
}

TEST(DownloadFolder, IsTheConfiguredFolderElseDownloadsInHome) {
  EXPECT_EQ(DownloadFolder("/data/incoming", "/home/ann"), "/data/incoming");
  EXPECT_EQ(DownloadFolder("", "/home/ann"), "/home/ann/Downloads");
  EXPECT_EQ(DownloadFolder("", "/home/ann/"), "/home/ann/Downloads");
}

class DownloadFilesTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
  // before the next call looks at it. Content already there is replaced.
  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  // A missing file reads as an empty string, just like an empty one; tests that care about
  // existence look at Names() or the file system.
  std::string Get(const std::string& name) const {
    std::ostringstream content;
    content << std::ifstream(Path(name), std::ios::binary).rdbuf();
    return content.str();
  }
  // A set, because a directory is listed in no particular order.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename());
    return names;
  }

  tamlo::test::ScratchFolder folder_{"downloads"};
  // Initialised from folder_, so it has to stay declared after it.
  const fs::path& dir_ = folder_.Path();
};

// A number is free only if both the final name and its ".part" are. With just "notes.txt.part"
// there, "notes.txt" itself is free and is still passed over for "notes (1).txt".
TEST_F(DownloadFilesTest, ClaimsTheFirstNameWhoseFileAndPartialFileAreFree) {
  const struct {
    std::vector<std::string> existing;
    std::string name;
  } cases[] = {
      {{}, "notes.txt"},
      {{"notes.txt"}, "notes (1).txt"},
      {{"notes.txt", "notes (1).txt"}, "notes (2).txt"},
      {{"notes.txt.part"}, "notes (1).txt"},  // another download's, or the user's
      {{"notes.txt", "notes (1).txt.part"}, "notes (2).txt"},
  };
  for (const auto& c : cases) {
    // A folder for each case, since files left from one case would shift the numbers of the next.
    tamlo::test::ScratchFolder scratch{"claim"};
    for (const auto& name : c.existing) std::ofstream(scratch.Path() / name) << "user's";
    PartialDownload download = ClaimPartialFile(scratch.Path().string(), "notes.txt");
    EXPECT_EQ(download.name, c.name);
    EXPECT_EQ(download.partialPath, (scratch.Path() / (c.name + ".part")).string());
    // The claim creates the file at once; that is what keeps a later claim off the same name.
    EXPECT_TRUE(fs::is_regular_file(download.partialPath));
    for (const auto& name : c.existing) {
      std::ifstream file(scratch.Path() / name);
      std::string content((std::istreambuf_iterator<char>(file)), {});
      EXPECT_EQ(content, "user's") << name << " is untouched";
    }
  }
}

TEST_F(DownloadFilesTest, ADanglingLinkCountsAsATakenName) {
  // The target is never created, so a check that follows links would report "notes.txt" as free.
  fs::create_symlink(Path("nowhere"), Path("notes.txt"));
  EXPECT_EQ(ClaimPartialFile(dir_.string(), "notes.txt").name, "notes (1).txt");
}

TEST_F(DownloadFilesTest, TwoDownloadsOfOneNameGetTwoNames) {
  PartialDownload first = ClaimPartialFile(dir_.string(), "notes.txt");
  PartialDownload second = ClaimPartialFile(dir_.string(), "notes.txt");
  EXPECT_EQ(first.name, "notes.txt");
  EXPECT_EQ(second.name, "notes (1).txt");
  // Writing into the partial files stands in for the transfer. They are then published in reverse
  // order, to show that each name was settled by the claim and not by who finishes first.
  Put("notes (1).txt.part", "second");
  Put("notes.txt.part", "first");
  EXPECT_EQ(PublishPartialFile(second), Path("notes (1).txt"));
  EXPECT_EQ(PublishPartialFile(first), Path("notes.txt"));
  EXPECT_EQ(Get("notes.txt"), "first");
  EXPECT_EQ(Get("notes (1).txt"), "second");
  EXPECT_EQ(Names(), (std::set<std::string>{"notes.txt", "notes (1).txt"}));
}

TEST_F(DownloadFilesTest, PublishingNeverReplacesAFileThatTookTheNameMeanwhile) {
  PartialDownload download = ClaimPartialFile(dir_.string(), "notes.txt");
  Put("notes.txt.part", "downloaded");
  Put("notes.txt", "user's");
  Put("notes (1).txt", "user's too");
  // The name claimed is looked at again when publishing: 0 and 1 are taken by now, so the search
  // goes on to 2. The new name is written back to the download, which callers must read after this
  // call and not before.
  EXPECT_EQ(PublishPartialFile(download), Path("notes (2).txt"));
  EXPECT_EQ(download.name, "notes (2).txt");
  EXPECT_EQ(Get("notes.txt"), "user's");
  EXPECT_EQ(Get("notes (1).txt"), "user's too");
  EXPECT_EQ(Get("notes (2).txt"), "downloaded");
  EXPECT_FALSE(fs::exists(download.partialPath));
}

// Save Link As: the user chose the name in a chooser that asked before replacing.
TEST_F(DownloadFilesTest, AChosenFileTakesExactlyItsNameReplacingWhatWasThere) {
  Put("notes.txt", "user's");
  // An existing "notes.txt" does not move this claim to a number, unlike ClaimPartialFile.
  PartialDownload download = ClaimChosenFile(Path("notes.txt"));
  EXPECT_EQ(download.partialPath, Path("notes.txt.part"));
  EXPECT_EQ(Get("notes.txt"), "user's");  // untouched until the download is complete
  Put("notes.txt.part", "downloaded");
  EXPECT_EQ(PublishPartialFile(download), Path("notes.txt"));
  EXPECT_EQ(Get("notes.txt"), "downloaded");
  EXPECT_EQ(Names(), (std::set<std::string>{"notes.txt"}));
}

// The chosen name may not be changed, so a ".part" in the way is an error here where
// ClaimPartialFile would go on to the next number.
TEST_F(DownloadFilesTest, AChosenFileNeverTakesAPartialFileAlreadyThere) {
  Put("notes.txt.part", "another download's");
  EXPECT_THROW(ClaimChosenFile(Path("notes.txt")), EFileError);
  EXPECT_EQ(Get("notes.txt.part"), "another download's");
}

TEST_F(DownloadFilesTest, RemovingThePartialFileLeavesNothing) {
  PartialDownload download = ClaimPartialFile(dir_.string(), "big.bin");
  RemovePartialFile(download);
  RemovePartialFile(download);  // already gone: no failure
  EXPECT_TRUE(Names().empty());
}

TEST_F(DownloadFilesTest, FailuresNameTheFileAndTheReason) {
  fs::create_directory(Path("locked"));
  // Reading and entering stay allowed for owner and others, which leaves the missing write
  // permission as the one reason to fail. Root is not held back by these bits, so the claim below
  // runs unprivileged.
  fs::permissions(Path("locked"), fs::perms::owner_read | fs::perms::owner_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
  // The message names the partial file, the one that was being created. A denied creation must end
  // the claim; taken for an occupied name, it would only lead to the next number.
  EXPECT_EQ(
      tamlo::test::MessageAsUnprivileged([&] { ClaimPartialFile(Path("locked"), "notes.txt"); }),
      "Cannot create file \"" + Path("locked/notes.txt.part") + "\". Permission denied");
  Put("plain", "a file");
  // First the path is itself a file, then its parent is one. Both give the same reason, and the
  // message names the folder asked for.
  for (const char* folder : {"plain", "plain/below"}) {
    try {
      EnsureFolder(Path(folder));
      ADD_FAILURE() << folder << " made";
    } catch (const EFileError& error) {
      EXPECT_EQ(error.what(), "Cannot create file \"" + Path(folder) + "\". Not a directory");
    }
  }
}

TEST_F(DownloadFilesTest, EnsureFolderCreatesMissingParents) {
  EnsureFolder(Path("a/b/Downloads"));
  EXPECT_TRUE(fs::is_directory(Path("a/b/Downloads")));
  EnsureFolder(Path("a/b/Downloads"));  // already there
}

// Units step by 1000, and a total of 0 means an unknown size, shown without "of" or a time left.
// 999960 bytes would round to "1000.0 kB", so the next unit is used. In the 3.2 MB case 3198500
// bytes remain, at 800 a second about 3998 seconds, or 67 minutes rounded up.
TEST(ProgressText, ShowsSizesAndRate) {
  const struct {
    std::uint64_t received, total;
    double rate;
    const char* text;
  } cases[] = {
      {0, 0, 0, "0 bytes, 0 bytes/s"},
      {1, 0, 1, "1 byte, 1 byte/s"},
      {999, 1000, 500, "999 bytes of 1.0 kB, 500 bytes/s, 1 second left"},
      {1500, 3200000, 800, "1.5 kB of 3.2 MB, 800 bytes/s, 1 hour 7 minutes left"},
      {1000, 1000, 800, "1.0 kB of 1.0 kB, 800 bytes/s"},    // all there: nothing left to wait
      {1000, 500, 800, "1.0 kB of 500 bytes, 800 bytes/s"},  // more than the server declared
      {1000, 5000, 0, "1.0 kB of 5.0 kB, 0 bytes/s"},        // no rate yet: no guess
      {999960, 0, 2500000, "1.0 MB, 2.5 MB/s"},
      {5000000000, 0, 0, "5.0 GB, 0 bytes/s"},
  };
  for (const auto& c : cases) EXPECT_EQ(ProgressText(c.received, c.total, c.rate), c.text);
}

// Seconds are rounded up first, then minutes: 59001 bytes at 1000 a second make 60 seconds, shown
// as 1 minute, and 60001 make 61, shown as 2. In the last case the quotient exceeds what a double
// can hold, so it has to be capped before it becomes a whole number; the text expected is ten
// million seconds rounded up to a minute.
TEST(TimeLeftText, RoundsUpToTheUnitShown) {
  const struct {
    std::uint64_t remaining;
    double rate;
    const char* text;
  } cases[] = {
      {1, 1000, "1 second left"},  // a moment is still a second
      {59000, 1000, "59 seconds left"},
      {59001, 1000, "1 minute left"},
      {60000, 1000, "1 minute left"},
      {60001, 1000, "2 minutes left"},
      {3540000, 1000, "59 minutes left"},
      {3600000, 1000, "1 hour left"},
      {3660000, 1000, "1 hour 1 minute left"},
      {7260000, 1000, "2 hours 1 minute left"},
      {0, 1000, "0 seconds left"},
      {1000, 0, ""},                                       // no rate: no guess
      {UINT64_MAX, 1e-300, "2777 hours 47 minutes left"},  // a crawl is capped, not overflowed
  };
  for (const auto& c : cases)
    EXPECT_EQ(TimeLeftText(c.remaining, c.rate), c.text) << c.remaining << " at " << c.rate;
}

}  // namespace
