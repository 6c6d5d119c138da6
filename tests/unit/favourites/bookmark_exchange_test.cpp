/*
 * Checks the conversion between browsers' bookmark files and the text of a favourites list, in
 * both directions. Imports turn file bytes or dropped text into entry lines and counts, or throw a
 * message and give nothing. Exports turn a rich text document into bookmarks that can be written
 * out again. Dates pass through two small helpers, so the expected text depends on no locale or
 * time zone, and the last test imports what it exported.
 */
#include "favourites/bookmark_exchange.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "richtext/field.h"

namespace {

using bookmarks::Bookmark;

// Binary mode hands the bytes over unchanged. A name that cannot be opened gives an empty string,
// which the import then refuses.
std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(TAMLO_BOOKMARK_FIXTURES) + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Dates as the test can read them back: "d<seconds>".
toolkit::String TestDate(std::time_t when) {
  return "d" + std::to_string(when);
}

// The inverse of TestDate: "d1700000000" gives 1700000000 and "not a date" gives nullopt.
// std::stoll throws when no digit follows the "d", so other text in a date's place must not start
// with that letter.
std::optional<std::time_t> ReadTestDate(std::string_view date) {
  if (!date.starts_with("d")) return std::nullopt;
  return std::stoll(std::string(date.substr(1)));
}

std::string Lines(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) text += (text.empty() ? "" : "\r\n") + std::string(line);
  return text;
}

// Only std::runtime_error becomes text; other exceptions escape and fail the test. The fixed text
// at the end tells accepted input from an exception with an empty message.
std::string Message(const std::function<void()>& run) {
  try {
    run();
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "(nothing thrown)";
}

TEST(BookmarkImport, EachBookmarkAsAddWritesItAndEachFolderAHeadingBeforeIt) {
  const ImportedEntries entries =
      EntriesFromBookmarkFile("firefox.html", Fixture("firefox.html"), TestDate, 99);
  // Each bookmark takes two lines, date with title and then address, and a heading comes where the
  // folder changes. After "Bookmarks Toolbar / Work" the outer heading is written again, or News
  // would seem to belong to Work.
  EXPECT_EQ(
      entries.text,
      Lines({"d1700000003: Soups & Stews \xE2\x80\x93 \"Winter\" edition",
             "https://www.example.org/recipes?tag=soup&sort=new", "Mozilla Firefox",
             "d1700000001: Get Help", "https://support.mozilla.org/en-US/products/firefox",
             "d1700000002: Customize Firefox", "https://www.mozilla.org/en-US/firefox/customize/",
             "Bookmarks Toolbar", "d1700000005: Caf\xC3\xA9 \xE2\x80\x94 Wikipedia",
             "https://en.wikipedia.org/wiki/Caf%C3%A9", "Bookmarks Toolbar / Work",
             "d1700000007: Board", "https://tracker.example.com/board/7", "Bookmarks Toolbar",
             "d1700000008: News", "https://news.example.net/"}));
  EXPECT_EQ(entries.imported, 6u);
  EXPECT_EQ(entries.skipped, 1u);
  EXPECT_EQ(SkippedMessage("firefox.html", entries),
            "6 bookmarks imported from \"firefox.html\"; 1 javascript: or data: bookmark left "
            "out: they run scripts or carry their page in the address");
  // With neither date nor title in the file, the last argument, 99, serves as the date, and the ":
  // " stays although the title is empty. Nothing was skipped, so the message is empty.
  const ImportedEntries undated = EntriesFromBookmarkFile(
      "a.html", "<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><DT><A HREF=\"https://a.example/\"></A>",
      TestDate, 99);
  EXPECT_EQ(undated.text, Lines({"d99: ", "https://a.example/"}));
  EXPECT_EQ(SkippedMessage("a.html", undated), "");
}

TEST(BookmarkImport, RefusesWholeFilesThatAreNoBookmarkFilesOrHoldRelativeAddresses) {
  // In the third case "docs/a.html" and the empty address make the 2 that are not absolute, and
  // the javascript: one is counted apart. The good address, ok.example, is not imported either.
  const std::pair<std::string, std::string> cases[] = {
      {"<html><body><a href=\"https://a.example/\">A</a></body></html>",
       "\"/tmp/x.html\" is not a bookmark file (the HTML file of bookmarks that browsers "
       "export), so nothing was imported"},
      {"",
       "\"/tmp/x.html\" is not a bookmark file (the HTML file of bookmarks that browsers "
       "export), so nothing was imported"},
      {"<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><DT><A HREF=\"https://ok.example/\">ok</A>"
       "<DT><A HREF=\"docs/a.html\">a</A><DT><A HREF=\"javascript:x()\">j</A>"
       "<DT><A HREF=\"\">empty</A></DL>",
       "Nothing was imported from \"/tmp/x.html\": 2 addresses in it are not absolute (the "
       "first: \"docs/a.html\"); 1 javascript: or data: bookmark left out"},
      {"<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><DT><A HREF=\"www.a.example\">a</A></DL>",
       "Nothing was imported from \"/tmp/x.html\": 1 address in it is not absolute (the "
       "first: \"www.a.example\")"},
  };
  for (const auto& [html, message] : cases) {
    SCOPED_TRACE(html);
    EXPECT_EQ(Message([&] { EntriesFromBookmarkFile("/tmp/x.html", html, TestDate, 0); }), message);
  }
}

TEST(BookmarkImport, DroppedAddressesBecomeEntriesTitledWithTheirAddress) {
  // The comment line and the blank line are passed over uncounted, so skipped is 1, for the
  // javascript: line alone. Lines may end in CRLF or LF.
  const ImportedEntries entries = EntriesFromDroppedText(
      "drop", "# a comment\r\nhttps://a.example/\r\n\r\njavascript:go()\r\nhttps://b.example/x\n",
      TestDate, 5);
  EXPECT_EQ(entries.text, Lines({"d5: https://a.example/", "https://a.example/",
                                 "d5: https://b.example/x", "https://b.example/x"}));
  EXPECT_EQ(entries.skipped, 1u);
  EXPECT_EQ(Message([] { EntriesFromDroppedText("drop", "just words", TestDate, 0); }),
            "Nothing was imported from \"drop\": 1 address in it is not absolute (the first: "
            "\"just words\")");
}

TEST(BookmarkExport, EveryLinkWithItsEntrysTitleAndTheHeadingsAsFolders) {
  richtext::Document list = richtext::Document::FromPlainText(Lines({
      "d1700000000: First",
      "https://first.example/",
      "A note that mentions https://note.example/ in passing",
      "Work / Tools",
      "d1700000001: Tracker: the board",
      "https://tracker.example.com/",
      "d1700000002: https://untitled.example/",
      "https://untitled.example/",
      "not a date: the next line is no link",
      "",
      "www.schemeless.example",
      "Reading",
      "d1700000003: ",
      "https://empty-title.example/",
  }));
  // A named link, as other editors write one: its text is not its address.
  list.fields.push_back(richtext::Field{"HYPERLINK \"https://field.example/\""});
  // The paragraph added here gives date and title, as an entry's first line does. The run after it
  // is tied to the field above by its last value, 1.
  list.paragraphs.emplace_back();
  list.paragraphs.back().runs.push_back(richtext::Run{"d1700000004: Named", {}});
  list.paragraphs.emplace_back();
  list.paragraphs.back().runs.push_back(richtext::Run{"the shop", {}, 1});
  // The folder is the last heading seen, split at " / ". The line "not a date: ..." holds no
  // readable date, so it becomes the heading of the address after it. A link with no dated line
  // above takes its own text as title and has no date.
  const std::vector<Bookmark> expected = {
      {"First", "https://first.example/", 1700000000, {}},
      {"https://note.example/", "https://note.example/", {}, {}},
      {"Tracker: the board", "https://tracker.example.com/", 1700000001, {"Work", "Tools"}},
      {"https://untitled.example/", "https://untitled.example/", 1700000002, {"Work", "Tools"}},
      {"www.schemeless.example",
       "http://www.schemeless.example",
       {},
       {"not a date: the next line is no link"}},
      {"", "https://empty-title.example/", 1700000003, {"Reading"}},
      {"Named", "https://field.example/", 1700000004, {"Reading"}},
  };
  EXPECT_EQ(BookmarksOfList(list, ReadTestDate), expected);
}

TEST(BookmarkExport, ExportThenImportGivesTheSameAddressesAndTitles) {
  for (const char* fixture : {"firefox.html", "chrome.html", "epiphany.html"}) {
    SCOPED_TRACE(fixture);
    const auto original = bookmarks::ReadBookmarkFile(Fixture(fixture)).bookmarks;
    const ImportedEntries entries = EntriesFromBookmarkFile(fixture, Fixture(fixture), TestDate, 0);
    const auto exported = bookmarks::WriteBookmarkFile(
        BookmarksOfList(richtext::Document::FromPlainText(entries.text), ReadTestDate));
    const ImportedEntries again = EntriesFromBookmarkFile("exported", exported, TestDate, 0);
    EXPECT_EQ(again.text, entries.text);
    // A bookmark lost by the first import would be missing from both texts alike, so the exported
    // file is also compared with what the original holds, less the addresses the import leaves
    // out. Sorting keeps duplicates but ignores order, which the text comparison covers.
    std::vector<std::pair<std::string, std::string>> kept, back;
    for (const Bookmark& b : original)
      if (!bookmarks::IsScriptOrData(b.address)) kept.emplace_back(b.address, b.title);
    for (const Bookmark& b : bookmarks::ReadBookmarkFile(exported).bookmarks)
      back.emplace_back(b.address, b.title);
    std::sort(kept.begin(), kept.end());
    std::sort(back.begin(), back.end());
    EXPECT_EQ(back, kept);
  }
}

}  // namespace
