// A document's file without any window: reading on another thread, the reload that reads
// nothing, writes of the end alone that give the bytes of a whole write, and link targets
// relative to the file.
#include "toolkit/document_file.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "richtext/rtf_reader.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/unit/document_file/edited_document.h"

namespace fs = std::filesystem;
using tamlo::test::Edited;
using tamlo::test::Get;
using tamlo::test::Put;

namespace {

class DocumentFileTest : public ::testing::Test {
 protected:
  fs::path File(const std::string& name) const { return folder_.Path() / name; }

  tamlo::test::ScratchFolder folder_{"documentfile"};
};

std::string LongList() {
  std::string list = "{\\rtf1\\ansi{\\colortbl;\\red255\\green0\\blue0;}";
  for (int i = 0; i < 300; ++i)
    list += "entry " + std::to_string(i) + " {\\b bold} {\\cf1 red}\\par http://e.example/" +
            std::to_string(i) + "\\par ";
  return list + "}";
}

// A write after appends writes only the end of the file: the file is byte for byte what
// writing the whole document gives, with the next write's first part made ready or not, and
// after any other change the whole document is written.
TEST_F(DocumentFileTest, AWriteAfterAppendsGivesTheFileAWholeWriteGives) {
  const std::string entry = "18/12/2026: P\xC3\xA1gina {x}\nhttp://127.0.0.1:47831/start.html";
  richtext::CharFormat bold;
  bold.bold = true;
  struct Case {
    const char* name;
    std::function<void(Edited&)> before;  // between loading and appending
    bool prepareBetween = false;          // the loop idle between one write and the next
    bool endAsNoted = true;
    richtext::CharFormat format = {};
  } cases[] = {
      {"right after the write", [](Edited&) {}},
      {"with the first part made ready between the writes", [](Edited&) {}, true},
      {"after another change", [](Edited& edited) { edited.file.Forget(); }, true},
      {"after typing on a line of its own at the end",
       [](Edited& edited) { edited.Type("\ntyped http://t.example/"); }, true},
      {"after typing on the file's last line", [](Edited& edited) { edited.Type(" typed"); }},
      {"where the end is not as noted", [](Edited&) {}, true, false},
      {"in a format the file has not", [](Edited&) {}, true, true, bold},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(File("list.ini"), LongList());
    Edited edited;
    edited.Load(File("list.ini"));
    edited.Save(File("list.ini"));  // from here on, the file is the writer's own
    c.before(edited);
    for (int add = 0; add < 3; ++add) {
      edited.Append(entry + std::to_string(add), c.format);
      edited.Save(File("list.ini"), c.endAsNoted);
      Edited whole;
      whole.Load(File("list.ini"));
      whole.Save(File("whole.ini"));  // another file: written whole
      EXPECT_EQ(Get(File("list.ini")), Get(File("whole.ini")));
      EXPECT_EQ(whole.shown.PlainText(), edited.shown.PlainText());
      if (c.prepareBetween) {
        edited.loop.RunAll();  // starts the preparation on its thread
        edited.loop.RunAll();  // or finds it under way and asks again
      }
    }
  }
}

// Loading the file just read or written reads nothing while nothing changed since; a file
// another program changed in place or replaced since is read again.
TEST_F(DocumentFileTest, TheFileJustWrittenIsNotReadAgainButAChangedOneIs) {
  Edited edited;
  edited.shown = richtext::Document::FromPlainText("first\nsecond", {});
  edited.Save(File("list.ini"));
  EXPECT_FALSE(edited.Load(File("list.ini")));
  EXPECT_EQ(edited.shownCount, 0);
  EXPECT_FALSE(edited.Load(File("list.ini")));

  edited.Append("third");
  EXPECT_TRUE(edited.Load(File("list.ini"))) << "appended since the write";
  EXPECT_EQ(edited.shown.PlainText(), "first\nsecond");
  EXPECT_FALSE(edited.Load(File("list.ini"))) << "the writer's own bytes, as read";

  Put(File("list.ini"), "{\\rtf1\\ansi changed\\par elsewhere}");
  EXPECT_TRUE(edited.Load(File("list.ini")));
  EXPECT_EQ(edited.shown.PlainText(), "changed\nelsewhere");

  // Another program's file of the same size, put in place by a rename.
  edited.Save(File("list.ini"));
  std::string other = Get(File("list.ini"));
  other.replace(other.rfind("elsewhere"), 9, "ELSEWHERE");
  Put(File("other.ini"), other);
  fs::rename(File("other.ini"), File("list.ini"));
  EXPECT_TRUE(edited.Load(File("list.ini")));
  EXPECT_EQ(edited.shown.PlainText(), "changed\nELSEWHERE");
  edited.Append("added");
  edited.Save(File("list.ini"));
  EXPECT_EQ(richtext::ReadRtf(Get(File("list.ini"))).PlainText(), "changed\nELSEWHERE\nadded");
}

// A file read on another thread is shown when the loop is idle, or at once when asked; a file
// that cannot be read says so at once and the document stays.
TEST_F(DocumentFileTest, AFileReadOnAnotherThreadIsShownWhenIdleOrWhenAsked) {
  std::string list = "{\\rtf1\\ansi ";
  for (int i = 0; i < 5000; ++i) list += "line " + std::to_string(i) + "\\par ";
  Put(File("list.ini"), list + "}");
  {
    Edited edited;
    ASSERT_TRUE(edited.file.Load(File("list.ini"), "UTF-8"));
    EXPECT_TRUE(edited.file.Reading());
    ASSERT_TRUE(edited.loop.WaitForTask());
    edited.loop.RunAll();
    EXPECT_FALSE(edited.file.Reading());
    EXPECT_EQ(edited.shownCount, 1);
    EXPECT_EQ(edited.shown.paragraphs.size(), 5001u);
  }
  {
    Edited edited;
    edited.file.Load(File("list.ini"), "UTF-8");
    edited.file.Join();
    EXPECT_EQ(edited.shownCount, 1);
    edited.loop.RunAll();  // the task the read posted was taken back
    EXPECT_EQ(edited.shownCount, 1);
  }
  {
    Edited edited;  // gone while the file is read: nothing is shown, nothing is left running
    edited.file.Load(File("list.ini"), "UTF-8");
  }
  fs::permissions(File("list.ini"), fs::perms::none);
  if (::access(File("list.ini").c_str(), R_OK) == 0) return;  // as root
  Edited edited;
  EXPECT_THROW(edited.Load(File("list.ini")), toolkit::EFileError);
  EXPECT_EQ(edited.shown.PlainText(), "not loaded");
}

// A file that opens but fails while it is read on the other thread (reading /proc/self/mem
// from its start does) is reported to the loop, and the document stays.
TEST_F(DocumentFileTest, AFileThatFailsWhileReadIsReportedWhenIdle) {
  Edited edited;
  ASSERT_TRUE(edited.file.Load("/proc/self/mem", "UTF-8"));
  ASSERT_TRUE(edited.loop.WaitForTask());
  try {
    edited.loop.RunAll();
    ADD_FAILURE() << "no failure reported";
  } catch (const toolkit::EFileError& error) {
    EXPECT_EQ(error.Path(), "/proc/self/mem");
    EXPECT_EQ(error.ErrorNumber(), EIO);
  }
  EXPECT_FALSE(edited.file.Reading());
  EXPECT_EQ(edited.shown.PlainText(), "not loaded");
  EXPECT_EQ(edited.shownCount, 0);
}

// Other editors write links relative to the file they are in: such a link is that file.
TEST_F(DocumentFileTest, ARelativeLinkTargetIsTheFileBesideTheDocument) {
  const fs::path dir = folder_.Path();
  struct Case {
    const char* target;
    std::string url;
  } cases[] = {
      {"a.html", "file://" + (dir / "a.html").string()},
      {"sub dir/b.html#top", "file://" + (dir / "sub%20dir/b.html").string() + "#top"},
      {"x;y%.html", "file://" + (dir / "x%3By%25.html").string()},
      {"../up.html", "file://" + (dir.parent_path() / "up.html").string()},
      {"/etc/page.html", "file:///etc/page.html"},
      {"#bookmark", "#bookmark"},
      {"http://127.0.0.1/x.html", "http://127.0.0.1/x.html"},
      {"mailto:someone@example.com", "mailto:someone@example.com"},
      {"C:\\page.html", "file://" + (dir / "C:%5Cpage.html").string()},
  };
  Edited edited;
  EXPECT_EQ(edited.file.LinkTarget("a.html"), "a.html") << "no file read yet";
  Put(File("list.ini"), "{\\rtf1 list}");
  edited.Load(File("list.ini"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(edited.file.LinkTarget(c.target), c.url);
  }
}

}  // namespace
