// Bookmarks in and out of the list: a bookmark file's bookmarks as the entries Add writes, and
// the list's links as a bookmark file. No toolkit window: the favourites window hands the
// text in and writes what comes out.
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "bookmarks/bookmark_file.h"
#include "richtext/document.h"
#include "toolkit/object.h"

// What importing a file appends: each bookmark as Add writes an entry (its date in the user's
// short date format), each folder as a paragraph of its own ("Outer / Inner") before its
// bookmarks.
struct ImportedEntries {
  toolkit::String text;  // CR LF between paragraphs, as Append takes them
  std::size_t imported = 0;
  std::size_t skipped = 0;  // javascript: and data: bookmarks, left out
};

// The date of a bookmark as the list shows it.
using DateFormat = std::function<toolkit::String(std::time_t)>;

// The entries for a bookmark file's text. Throws std::runtime_error naming `path` when it is
// no bookmark file, or when an address in it is not absolute (then nothing is imported); the
// message counts the javascript: and data: bookmarks left out. A bookmark without a date
// takes `now`.
ImportedEntries EntriesFromBookmarkFile(const toolkit::String& path, std::string_view html,
                                        const DateFormat& shortDate, std::time_t now);

// The entries for what was dropped onto the list: a bookmark file's text, a list of addresses
// (text/uri-list: one a line, '#' lines are comments) or one address typed or dragged.
// Throws as EntriesFromBookmarkFile does, `source` naming what was dropped.
ImportedEntries EntriesFromDroppedText(const toolkit::String& source, std::string_view text,
                                       const DateFormat& shortDate, std::time_t now);

// The message telling how many bookmarks an import left out, or "" when it left none out.
toolkit::String SkippedMessage(const toolkit::String& path, const ImportedEntries& entries);

// Every link of the list, in its order: a link alone on its paragraph after an entry's title
// paragraph ("<date>: <title>") takes that title (and the date, when `parseDate` reads it),
// any other link its own text; a paragraph with text and no link is a heading, and the links
// after it go in its folders (split at " / "). Links in a title paragraph are its title's.
std::vector<bookmarks::Bookmark> BookmarksOfList(
    const richtext::Document& list,
    const std::function<std::optional<std::time_t>(std::string_view)>& parseDate);

// A date the user's short date format wrote, read back (midnight, local time).
std::optional<std::time_t> ParseShortDate(std::string_view date);
