// The bookmark file every browser exports and imports (the Netscape bookmark file format):
// HTML whose nested <DL> lists hold folders (<DT><H3>name</H3><DL>...</DL>) and bookmarks
// (<DT><A HREF="address" ADD_DATE="seconds">title</A>). Plain C++, no toolkit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bookmarks {

struct Bookmark {
  std::string title;                  // UTF-8, entities decoded, blanks collapsed; may be empty
  std::string address;                // as the file gives it, entities decoded and blanks trimmed
  std::optional<std::int64_t> added;  // ADD_DATE, seconds since 1970
  std::vector<std::string> folders;   // the folders it is in, outermost first
  bool operator==(const Bookmark&) const = default;
};

struct BookmarkFile {
  // The file declares itself one (its DOCTYPE) or holds a list of links a bookmark file's way.
  bool isBookmarkFile = false;
  std::vector<Bookmark> bookmarks;  // in the file's order
};

// Reads a bookmark file's text. Anything it does not know (separators, descriptions, icons,
// other tags and attributes) is passed over; a file cut short gives what it holds.
BookmarkFile ReadBookmarkFile(std::string_view html);

// The file for `bookmarks`: each run of bookmarks that share folders inside those folders, in
// the order given; UTF-8, with the DOCTYPE, title and heading other browsers write.
std::string WriteBookmarkFile(const std::vector<Bookmark>& bookmarks);

// "https://a.example/", "mailto:x@y", "file:///tmp/a.html": a scheme of two characters or
// more (one would be a drive, "C:\"), then something.
bool IsAbsoluteAddress(std::string_view address);

// javascript: and data: addresses run or carry content instead of naming a page: an import
// leaves them out.
bool IsScriptOrData(std::string_view address);

// Text with the five characters HTML gives meaning to written as entities.
std::string EscapeHtml(std::string_view text);
// Entities decoded: the named ones browsers write, and numeric ones (&#39; &#x27;). An
// unknown or broken entity stays as it was.
std::string DecodeEntities(std::string_view text);

}  // namespace bookmarks
