/*
 * Checks reading and writing of bookmark files in the Netscape HTML format. The reader is given
 * small pieces of HTML and whole fixture files, and its flat list of bookmarks, each with its
 * folder path, is compared with the expected list in order. The writer is checked by reading its
 * output back and by matching its layout literally. Two address tests stand apart from both.
 * PrintTo sits in the namespace of Bookmark, outside the unnamed one, because gtest finds it there
 * by the argument's type.
 */
#include "bookmarks/bookmark_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace bookmarks {

// Read by gtest where a comparison fails.
void PrintTo(const Bookmark& b, std::ostream* os) {
  *os << "{title \"" << b.title << "\", address \"" << b.address << "\", added "
      << (b.added ? std::to_string(*b.added) : "none") << ", folders [";
  for (const auto& folder : b.folders) *os << "\"" << folder << "\" ";
  *os << "]}";
}

namespace {

using Folders = std::vector<std::string>;

// Reads the file as raw bytes. A file that cannot be opened gives an empty string, which the
// reader does not take for a bookmark file, so a wrong fixture path shows up as a failed
// isBookmarkFile check.
std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(TAMLO_BOOKMARK_FIXTURES) + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Put before each piece of HTML in the reading table, so that a row holds only the list it is
// about and is recognised by its doctype.
constexpr char kHead[] = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<TITLE>Bookmarks</TITLE>\n";

struct ReadCase {
  const char* name;
  std::string html;
  // In the order of the links in the HTML, with folders named from the outermost inwards.
  std::vector<Bookmark> expected;
};

// A link belongs to the folders open at its place, so in the first row "In B" comes after C has
// closed and has the path A, B. A link without HREF gives no bookmark, one without a title gives
// an empty title, and links in HTML comments are passed over. Folders still open where the text
// ends count as well.
TEST(BookmarkFileReader, ReadsFoldersTitlesAndAddressesAsBrowsersWriteThem) {
  // Dates are brought to whole seconds whatever their unit: 1700000000123 and 1700000000123456
  // both become 1700000000, and text or a negative number leaves the date unset. An unknown
  // entity, or one without its semicolon such as "&amp" before a tag, stays in the title as
  // written. Runs of blanks and line breaks in a title become one space, and those at its ends go.
  const ReadCase cases[] = {
      {"nested folders, and the items after an inner folder closes",
       std::string(kHead) + "<DL><p><DT><A HREF=\"https://top.example/\">Top</A>\n"
                            "<DT><H3>A</H3>\n<DL><p>\n<DT><H3>B</H3><DL><p>\n<DT><H3>C</H3><DL><p>"
                            "<DT><A HREF=\"https://c.example/\">In C</A></DL><p>\n"
                            "<DT><A HREF=\"https://b.example/\">In B</A></DL><p>\n"
                            "<DT><A HREF=\"https://a.example/\">In A</A></DL><p>"
                            "<DT><A HREF=\"https://last.example/\">Last</A></DL>",
       {{"Top", "https://top.example/", {}, {}},
        {"In C", "https://c.example/", {}, {"A", "B", "C"}},
        {"In B", "https://b.example/", {}, {"A", "B"}},
        {"In A", "https://a.example/", {}, {"A"}},
        {"Last", "https://last.example/", {}, {}}}},
      {"entities, named and numeric, in titles, folder names and addresses",
       std::string(kHead) +
           "<DL><DT><H3>R&amp;D &lt;2024&gt;</H3><DL>"
           "<DT><A HREF=\"https://q.example/?a=1&amp;b=2\">Tom&#39;s &quot;caf&#xE9;&quot; "
           "&hellip; &#x1F600; &bogus; &amp</A></DL></DL>",
       {{"Tom's \"caf\xC3\xA9\" \xE2\x80\xA6 \xF0\x9F\x98\x80 &bogus; &amp",
         "https://q.example/?a=1&b=2",
         {},
         {"R&D <2024>"}}}},
      {"missing titles, an unclosed link, blanks in titles and a link without an address",
       std::string(kHead) +
           "<DL><DT><A HREF=\"https://empty.example/\"></A>\n"
           "<DT><A HREF='https://single.example/'>  Two\n   lines  \n"
           "<DT><A NAME=\"anchor\">Nowhere</A>\n"
           "<dt><a href=https://unquoted.example/ add_date=1700000000>lower <b>case</b></a>\n</DL>",
       {{"", "https://empty.example/", {}, {}},
        {"Two lines", "https://single.example/", {}, {}},
        {"lower case", "https://unquoted.example/", 1700000000, {}}}},
      {"dates in seconds, milliseconds and microseconds, and broken ones",
       std::string(kHead) + "<DL><DT><A HREF=\"a:1\" ADD_DATE=\"1700000000\">s</A>"
                            "<DT><A HREF=\"a:2\" ADD_DATE=\"1700000000123\">ms</A>"
                            "<DT><A HREF=\"a:3\" ADD_DATE=\"1700000000123456\">us</A>"
                            "<DT><A HREF=\"a:4\" ADD_DATE=\"yesterday\">bad</A>"
                            "<DT><A HREF=\"a:5\" ADD_DATE=\"-5\">negative</A></DL>",
       {{"s", "a:1", 1700000000, {}},
        {"ms", "a:2", 1700000000, {}},
        {"us", "a:3", 1700000000, {}},
        {"bad", "a:4", {}, {}},
        {"negative", "a:5", {}, {}}}},
      {"a '>' inside a quoted attribute, comments and a stray '<'",
       std::string(kHead) +
           "<DL><!-- <DT><A HREF=\"https://commented.example/\">no</A> -->"
           "<DT><A HREF=\"https://gt.example/?x=>y\" ICON=\"data:a>b\">1 < 2</A></DL>",
       {{"1 < 2", "https://gt.example/?x=>y", {}, {}}}},
      {"a file cut short inside a folder",
       std::string(kHead) + "<DL><DT><H3>Cut</H3><DL><DT><A HREF=\"https://cut.example/\">Half",
       {{"Half", "https://cut.example/", {}, {"Cut"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const BookmarkFile file = ReadBookmarkFile(c.html);
    EXPECT_TRUE(file.isBookmarkFile);
    // Compares the whole list, so an extra, missing or misplaced bookmark fails as well as a wrong
    // field.
    EXPECT_EQ(file.bookmarks, c.expected);
  }
}

// Either the doctype, in upper or lower case, or a list with a link in it is enough, and a byte
// order mark in front does not matter. A link in an ordinary page, or a list item with no list
// around it, is not.
TEST(BookmarkFileReader, TellsABookmarkFileFromAnyOtherFile) {
  // The last row gives its length of 5 because it begins with a zero byte, where a string made
  // from the bare literal would end at once.
  const std::pair<std::string, bool> cases[] = {
      {"<!DOCTYPE NETSCAPE-Bookmark-file-1><DL></DL>", true},
      {"<!doctype netscape-bookmark-file-1>", true},
      {"\xEF\xBB\xBF<DL><p><DT><A HREF=\"https://a.example/\">A</A></DL>", true},
      {"<!DOCTYPE html><html><body><p><a href=\"https://a.example/\">A</a></p></body></html>",
       false},
      {"<DT><A HREF=\"https://a.example/\">A list item outside any list</A>", false},
      {"{\\rtf1\\ansi https://a.example/}", false},
      {"", false},
      {std::string("\0\x01\x02<\xFF", 5), false},
  };
  for (const auto& [html, expected] : cases) {
    SCOPED_TRACE(html);
    EXPECT_EQ(ReadBookmarkFile(html).isBookmarkFile, expected);
  }
}

struct FixtureCase {
  // Name within the folder TAMLO_BOOKMARK_FIXTURES, which must be defined as a string when this
  // test is compiled.
  const char* file;
  std::vector<Bookmark> expected;
};

// The reader neither filters nor merges: the same address in two folders stays two bookmarks, as
// with GNOME in Favorites and Linux, and javascript and data links are returned like any other.
// Leaving them out is up to the caller, with IsScriptOrData.
TEST(BookmarkFileReader, ReadsTheExportsOfOtherBrowsers) {
  const FixtureCase cases[] = {
      {"firefox.html",
       {{"Get Help",
         "https://support.mozilla.org/en-US/products/firefox",
         1700000001,
         {"Mozilla Firefox"}},
        {"Customize Firefox",
         "https://www.mozilla.org/en-US/firefox/customize/",
         1700000002,
         {"Mozilla Firefox"}},
        {"Soups & Stews \xE2\x80\x93 \"Winter\" edition",
         "https://www.example.org/recipes?tag=soup&sort=new",
         1700000003,
         {}},
        {"Red page", "javascript:void(document.body.style.background='red')", 1700000004, {}},
        {"Caf\xC3\xA9 \xE2\x80\x94 Wikipedia",
         "https://en.wikipedia.org/wiki/Caf%C3%A9",
         1700000005,
         {"Bookmarks Toolbar"}},
        {"Board", "https://tracker.example.com/board/7", 1700000007, {"Bookmarks Toolbar", "Work"}},
        {"News", "https://news.example.net/", 1700000008, {"Bookmarks Toolbar"}}}},
      {"chrome.html",
       {{"Example Domain", "https://www.example.com/", 1700000010, {"Bookmarks bar"}},
        {"Inbox (3) - Tom's <mail>",
         "https://mail.example.com/mail/u/0/#inbox",
         1700000011,
         {"Bookmarks bar"}},
        {"",
         "https://blog.example.com/2023/11/long-read",
         1700000014,
         {"Bookmarks bar", "Reading"}},
        {"Hello page", "data:text/html,<h1>Hello</h1>", 1700000015, {"Bookmarks bar", "Reading"}},
        {"Router", "http://192.168.1.1/admin", 1700000016, {"Other bookmarks"}}}},
      {"epiphany.html",
       {{"GNOME", "https://www.gnome.org/", 1700000020, {"Favorites"}},
        {"Debian -- The Universal Operating System",
         "https://www.debian.org/",
         1700000021,
         {"Linux"}},
        {"GNOME", "https://www.gnome.org/", 1700000020, {"Linux"}},
        {"WebKitGTK", "https://webkitgtk.org/", 1700000022, {}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const BookmarkFile file = ReadBookmarkFile(Fixture(c.file));
    EXPECT_TRUE(file.isBookmarkFile);
    EXPECT_EQ(file.bookmarks, c.expected);
  }
}

// An absolute address needs a scheme that starts with a letter, and something after the colon. A
// drive letter as in "C:\" does not count as a scheme, nor does a colon that comes only after a
// '#'. Scheme names match in either case.
TEST(BookmarkFileAddresses, AbsoluteAndScriptOrData) {
  // Each row is the address, whether it is absolute, and whether it is script or data.
  const std::tuple<const char*, bool, bool> cases[] = {
      {"https://a.example/", true, false},
      {"HTTP://A.EXAMPLE", true, false},
      {"mailto:someone@example.com", true, false},
      {"file:///home/me/a.html", true, false},
      {"svn+ssh://host/repo", true, false},
      {"javascript:alert(1)", true, true},
      {"JavaScript:void(0)", true, true},
      {"data:text/html,hi", true, true},
      {"www.example.com", false, false},
      {"/local/path.html", false, false},
      {"C:\\Users\\me\\a.html", false, false},
      {"page.html#https:", false, false},
      {"https:", false, false},
      {"1http://a", false, false},
      {"", false, false},
  };
  for (const auto& [address, absolute, scriptOrData] : cases) {
    SCOPED_TRACE(address);
    EXPECT_EQ(IsAbsoluteAddress(address), absolute);
    EXPECT_EQ(IsScriptOrData(address), scriptOrData);
  }
}

// The order must survive as well as the fields. Folder "E" occurs twice with an unfiled bookmark
// between, so it cannot be written as a single folder without moving a bookmark. The quotes,
// ampersands and angle brackets check that escaping on writing matches decoding on reading, and
// the date 1 that a small number is still taken as seconds.
TEST(BookmarkFileWriter, WhatItWritesReadsBackTheSame) {
  const std::vector<Bookmark> written = {
      {"Top <one> & \"two\" 'three'", "https://top.example/?a=1&b=\"2\"", 1700000000, {}},
      {"In A", "https://a.example/", {}, {"A & B"}},
      {"In A/C", "https://c.example/", 1, {"A & B", "C"}},
      {"In A/C/D", "https://d.example/", {}, {"A & B", "C", "D"}},
      {"In A again", "https://a2.example/", {}, {"A & B"}},
      {"Elsewhere", "https://e.example/", {}, {"E"}},
      {"", "https://untitled.example/", {}, {}},
      {"Caf\xC3\xA9 \xF0\x9F\x98\x80", "https://xn--caf-dma.example/", {}, {"E"}},
  };
  const std::string html = WriteBookmarkFile(written);
  EXPECT_TRUE(html.starts_with("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"));
  // Titles are written as UTF-8 bytes, so the file has to name that encoding for other programs
  // that read it.
  EXPECT_NE(html.find("charset=UTF-8"), std::string::npos);
  const BookmarkFile read = ReadBookmarkFile(html);
  EXPECT_TRUE(read.isBookmarkFile);
  EXPECT_EQ(read.bookmarks, written);
  // No bookmarks must still give a file the reader recognises, so an empty export can be imported
  // again.
  EXPECT_TRUE(ReadBookmarkFile(WriteBookmarkFile({})).isBookmarkFile);
  EXPECT_TRUE(ReadBookmarkFile(WriteBookmarkFile({})).bookmarks.empty());
}

// Between two bookmarks the writer closes only the folders they do not share. Going from A/B to A
// closes B alone, and going on to the top level closes A, with four more spaces of indent for each
// level.
TEST(BookmarkFileWriter, EachFolderRunIsOneFolderInsideTheOneAround) {
  const std::string html = WriteBookmarkFile(
      {{"1", "a:1", {}, {"A", "B"}}, {"2", "a:2", {}, {"A"}}, {"3", "a:3", {}, {}}});
  // Searched for as one block, so the header above it may change without breaking this test.
  EXPECT_NE(html.find("    <DT><H3>A</H3>\n"
                      "    <DL><p>\n"
                      "        <DT><H3>B</H3>\n"
                      "        <DL><p>\n"
                      "            <DT><A HREF=\"a:1\">1</A>\n"
                      "        </DL><p>\n"
                      "        <DT><A HREF=\"a:2\">2</A>\n"
                      "    </DL><p>\n"
                      "    <DT><A HREF=\"a:3\">3</A>\n"
                      "</DL><p>\n"),
            std::string::npos)
      << html;
}

}  // namespace
}  // namespace bookmarks
