// Two copies of the program on one file: a write never replaces what the other wrote unseen.
// Appends go to the end of the file as it is now; other changes are written and the version
// they replace is kept beside it; a copy that changed nothing writes nothing.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "richtext/rtf_reader.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/unit/document_file/edited_document.h"
#include "toolkit/document_file.h"

namespace fs = std::filesystem;
using tamlo::test::Edited;
using tamlo::test::Get;
using tamlo::test::Put;

namespace {

std::string TextOf(const fs::path& path) {
  return richtext::ReadRtf(Get(path)).PlainText();
}

// The files "<name>.replaced-..." beside the list, by name.
std::vector<fs::path> KeptAside(const fs::path& folder) {
  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().starts_with("list.ini.replaced-"))
      kept.push_back(entry.path());
  std::sort(kept.begin(), kept.end());
  return kept;
}

class MergeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Put(list_, "{\\rtf1\\ansi first\\par second}");
    here_.Load(list_);
    ASSERT_FALSE(here_.file.Modified());
  }

  tamlo::test::ScratchFolder folder_{"merge"};
  const fs::path list_ = folder_.Path() / "list.ini";
  Edited here_;  // this copy
};

// How another program changed the file after this copy read it.
struct Elsewhere {
  const char* name;
  std::function<void(const fs::path&)> change;
};

const Elsewhere kElsewhere[] = {
    {"another copy appended and wrote (a rename)",
     [](const fs::path& list) {
       Edited other;
       other.Load(list);
       other.Append("theirs");
       other.Save(list);
     }},
    {"replaced by rename with an edited list",
     [](const fs::path& list) {
       Put(list.string() + ".new", "{\\rtf1\\ansi first\\par second\\par theirs}");
       fs::rename(list.string() + ".new", list);
     }},
    {"changed in place",
     [](const fs::path& list) { Put(list, "{\\rtf1\\ansi first\\par second\\par theirs}"); }},
};

TEST_F(MergeTest, AppendsHereGoToTheEndOfWhatTheFileHoldsNow) {
  for (const Elsewhere& elsewhere : kElsewhere) {
    SCOPED_TRACE(elsewhere.name);
    SetUp();
    elsewhere.change(list_);
    here_.Append("mine");
    here_.Append("and more\nof mine");
    ASSERT_TRUE(here_.file.Modified());
    here_.Save(list_);
    EXPECT_EQ(TextOf(list_), "first\nsecond\ntheirs\nmine\nand more\nof mine");
    EXPECT_EQ(here_.shown.PlainText(), "first\nsecond\ntheirs\nmine\nand more\nof mine")
        << "the list shows the merged file";
    EXPECT_FALSE(here_.file.Modified());
    EXPECT_FALSE(here_.Load(list_)) << "the merged file is the document";
    EXPECT_TRUE(KeptAside(folder_.Path()).empty());
    // And the next append is written as usual, after what the other copy wrote.
    here_.Append("last");
    here_.Save(list_);
    EXPECT_EQ(TextOf(list_), "first\nsecond\ntheirs\nmine\nand more\nof mine\nlast");
  }
}

TEST_F(MergeTest, OtherChangesHereAreWrittenAndTheVersionTheyReplaceIsKeptBeside) {
  const std::time_t now = 1766000000;
  int copies = 0;
  for (const Elsewhere& elsewhere : kElsewhere) {
    SCOPED_TRACE(elsewhere.name);
    SetUp();
    elsewhere.change(list_);
    const std::string theirs = Get(list_);
    here_.Append("mine");
    here_.Edit("first, edited\nmine");
    try {
      here_.Save(list_, true, now);
      ADD_FAILURE() << "no word of the version kept";
    } catch (const toolkit::EFileKeptAside& kept) {
      ++copies;
      const auto aside = KeptAside(folder_.Path());
      ASSERT_EQ(aside.size(), static_cast<std::size_t>(copies));
      EXPECT_EQ(Get(kept.KeptIn()), theirs);
      EXPECT_NE(std::string(kept.what()).find(kept.KeptIn()), std::string::npos);
      EXPECT_NE(std::string(kept.what()).find(list_.string()), std::string::npos);
    }
    EXPECT_EQ(TextOf(list_), "first, edited\nmine");
    EXPECT_FALSE(here_.file.Modified());
    here_.Append("next");  // the file is this copy's again: written without a word
    EXPECT_NO_THROW(here_.Save(list_, true, now));
  }
  // The same second: each version has a name of its own.
  const auto aside = KeptAside(folder_.Path());
  ASSERT_EQ(aside.size(), 3u);
  EXPECT_TRUE(aside[0].string().ends_with("-2.rtf"));
  EXPECT_TRUE(aside[1].string().ends_with("-3.rtf"));
}

// Text typed after the end is an append where it starts a line of its own or goes on with an
// append of this copy's; text that goes on with a line the file held, an undo of what was
// typed and typing in the middle are edits, which keep the other copy's version aside.
TEST_F(MergeTest, TextTypedAfterTheEndIsAnAppendWhereItStartsALine) {
  richtext::CharFormat bold;
  bold.bold = true;
  const struct {
    const char* name;
    std::function<void(Edited&)> type;
    const char* written;  // what the file then holds
    bool keptAside;
  } cases[] = {
      {"a line typed after the end, key by key",
       [](Edited& e) {
         for (const char c : std::string("\nhttp://mine.example/")) e.Type(std::string(1, c));
       },
       "first\nsecond\ntheirs\nhttp://mine.example/", false},
      {"lines typed on an empty last line",
       [](Edited& e) {
         e.Type("\n");
         e.Type("mine\nand more");
       },
       "first\nsecond\ntheirs\nmine\nand more", false},
      {"typed on the end of an Add, and a line after it",
       [](Edited& e) {
         e.Append("mine");
         e.Type(" too\nnext");
       },
       "first\nsecond\ntheirs\nmine too\nnext", false},
      {"typed on the end of an Add in another format",
       [&](Edited& e) {
         e.Append("mine");
         e.Type(" too", bold);
       },
       "first\nsecond\nmine too", true},
      {"typed on the file's last line", [](Edited& e) { e.Type(" more"); }, "first\nsecond more",
       true},
      {"typed after the end, then undone",
       [](Edited& e) {
         e.Type("\nmine");
         e.Edit("first\nsecond");
       },
       "first\nsecond", true},
      {"typed in the middle",
       [](Edited& e) {
         e.Type("\nmine");
         e.Edit("first mine\nsecond\nmine");
       },
       "first mine\nsecond\nmine", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& kept : KeptAside(folder_.Path())) fs::remove(kept);
    SetUp();
    Put(list_, "{\\rtf1\\ansi first\\par second\\par theirs}");
    c.type(here_);
    ASSERT_TRUE(here_.file.Modified());
    bool keptAside = false;
    try {
      here_.Save(list_);
    } catch (const toolkit::EFileKeptAside&) {
      keptAside = true;
    }
    EXPECT_EQ(keptAside, c.keptAside);
    EXPECT_EQ(KeptAside(folder_.Path()).size(), c.keptAside ? 1u : 0u);
    EXPECT_EQ(TextOf(list_), c.written);
    EXPECT_EQ(here_.shown.PlainText(), c.written);
    EXPECT_FALSE(here_.file.Modified());
  }
}

TEST_F(MergeTest, ACopyThatChangedNothingWritesNothingAndShowsTheFile) {
  for (const Elsewhere& elsewhere : kElsewhere) {
    SCOPED_TRACE(elsewhere.name);
    SetUp();
    elsewhere.change(list_);
    const std::string theirs = Get(list_);
    here_.Save(list_);
    EXPECT_EQ(Get(list_), theirs);
    EXPECT_EQ(here_.shown.PlainText(), "first\nsecond\ntheirs");
    here_.Append("mine");
    here_.Save(list_);
    EXPECT_EQ(TextOf(list_), "first\nsecond\ntheirs\nmine");
  }
}

TEST_F(MergeTest, AFileNobodyElseChangedIsWrittenAsTheDocument) {
  here_.Append("mine");
  here_.Save(list_);
  EXPECT_EQ(TextOf(list_), "first\nsecond\nmine");
  here_.Edit("edited");
  here_.Save(list_);
  EXPECT_EQ(TextOf(list_), "edited");
  fs::remove(list_);  // nothing there to keep
  here_.Edit("again");
  here_.Save(list_);
  EXPECT_EQ(TextOf(list_), "again");
  EXPECT_TRUE(KeptAside(folder_.Path()).empty());
}

// Two copies adding at the same moment both keep every entry.
TEST_F(MergeTest, CopiesAddingAtTheSameTimeKeepAllTheirEntries) {
  constexpr int kAdds = 25;
  auto copy = [this](const std::string& name) {
    Edited edited;
    edited.Load(list_);
    for (int i = 0; i < kAdds; ++i) {
      edited.Append(name + std::to_string(i));
      edited.Save(list_);
    }
  };
  std::thread a(copy, "a"), b(copy, "b");
  a.join();
  b.join();
  const std::string text = "\n" + TextOf(list_) + "\n";
  for (const char* name : {"a", "b"})
    for (int i = 0; i < kAdds; ++i)
      EXPECT_NE(text.find("\n" + std::string(name) + std::to_string(i) + "\n"), std::string::npos)
          << name << i;
}

// The lock is on the file itself: held, a write waits and then says so; a file renamed over
// the one locked is another file, free to lock.
TEST_F(MergeTest, TheLockWaitsForTheCopyThatHoldsIt) {
  const int held = ::open(list_.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  try {
    toolkit::FileLock lock(list_, 100);
    ADD_FAILURE() << "locked twice";
  } catch (const toolkit::EFileError& error) {
    EXPECT_EQ(error.Path(), list_.string());
  }
  Put(list_.string() + ".new", "{\\rtf1 new}");
  fs::rename(list_.string() + ".new", list_);
  EXPECT_NO_THROW(toolkit::FileLock(list_, 100));
  ::close(held);
  EXPECT_NO_THROW(toolkit::FileLock(folder_.Path() / "absent.ini", 100));
}

}  // namespace
