/*
 * Turns bookmark files and dropped text into list entries, and the list's paragraphs back into
 * bookmarks. Either import parses its input into bookmarks, refuses the whole of it when an
 * address is not absolute, and only then has EntriesOf build the text. The way back first reduces
 * the paragraphs to their text and links, then walks them with the current folders, pairing a
 * title with the lone link below it. Refusals are thrown as std::runtime_error.
 */
#include "favourites/bookmark_exchange.h"

#include <time.h>

#include <algorithm>
#include <stdexcept>

#include "favourites/favourite_entry.h"
#include "richtext/field.h"
#include "richtext/url_detection.h"

namespace {

using bookmarks::Bookmark;
using toolkit::String;

// Join and Split share this, so a heading written on import gives its folders again on export.
constexpr std::string_view kFolderSeparator = " / ";

String Join(const std::vector<std::string>& folders) {
  String heading;
  for (const auto& folder : folders) {
    if (!heading.empty()) heading += kFolderSeparator;
    heading += folder;
  }
  return heading;
}

std::vector<std::string> Split(std::string_view heading) {
  std::vector<std::string> folders;
  for (std::size_t at; (at = heading.find(kFolderSeparator)) != std::string_view::npos;) {
    if (at > 0) folders.emplace_back(heading.substr(0, at));
    heading.remove_prefix(at + kFolderSeparator.size());
  }
  if (!heading.empty()) folders.emplace_back(heading);
  return folders;
}

String Count(std::size_t n, std::string_view one, std::string_view many = {}) {
  const String plural = many.empty() ? String(one) + "s" : String(many);
  return std::to_string(n) + " " + (n == 1 ? String(one) : plural);
}

String SkippedPart(std::size_t skipped) {
  return skipped == 0 ? String()
                      : "; " + Count(skipped, "javascript: or data: bookmark") + " left out";
}

// The entries of bookmarks, each folder's heading before its first bookmark after another
// folder's.
ImportedEntries EntriesOf(std::vector<Bookmark> bookmarks, const DateFormat& shortDate,
                          std::time_t now) {
  // The bookmarks outside any folder come first, before every heading, so that none of them
  // reads as one of the folder above it.
  std::stable_partition(bookmarks.begin(), bookmarks.end(),
                        [](const Bookmark& bookmark) { return bookmark.folders.empty(); });
  ImportedEntries entries;
  std::optional<std::vector<std::string>> folders;
  for (const Bookmark& bookmark : bookmarks) {
    if (bookmarks::IsScriptOrData(bookmark.address)) {
      // Skipping comes before the heading is written, so a folder with nothing but such bookmarks
      // leaves no heading.
      ++entries.skipped;
      continue;
    }
    // The break goes before each bookmark but the first, so the text ends without one.
    if (!entries.text.empty()) entries.text += "\r\n";
    if (!bookmark.folders.empty() && bookmark.folders != folders)
      entries.text += Join(bookmark.folders) + "\r\n";
    folders = bookmark.folders;
    entries.text +=
        FavouriteEntry(shortDate(bookmark.added.value_or(now)), bookmark.title, bookmark.address);
    ++entries.imported;
  }
  return entries;
}

// Nothing is imported from a file with an address that is not absolute: its links would lead
// nowhere, and what the file meant by them cannot be known.
void RefuseRelativeAddresses(const String& source, const std::vector<Bookmark>& bookmarks,
                             std::size_t skipped) {
  std::size_t relative = 0;
  const Bookmark* first = nullptr;
  for (const Bookmark& bookmark : bookmarks) {
    if (bookmarks::IsAbsoluteAddress(bookmark.address)) continue;
    if (!first) first = &bookmark;
    ++relative;
  }
  if (!first) return;
  throw std::runtime_error("Nothing was imported from \"" + source +
                           "\": " + Count(relative, "address", "addresses") + " in it " +
                           (relative == 1 ? "is" : "are") + " not absolute (the first: \"" +
                           first->address + "\")" + SkippedPart(skipped));
}

// Counted apart from EntriesOf, because a refusal is thrown before that runs.
std::size_t CountScriptOrData(const std::vector<Bookmark>& bookmarks) {
  std::size_t count = 0;
  for (const Bookmark& bookmark : bookmarks) count += bookmarks::IsScriptOrData(bookmark.address);
  return count;
}

std::string_view Trimmed(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Dropped addresses: a uri-list's lines, or the words of dropped text.
std::vector<Bookmark> DroppedAddresses(std::string_view text) {
  std::vector<Bookmark> bookmarks;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = Trimmed(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.front() == '#') continue;
    // Only line breaks divide the text, so blanks inside a line stay in the address. The line
    // serves as title too, and the missing date becomes `now` in EntriesOf.
    bookmarks.push_back(Bookmark{std::string(line), std::string(line), {}, {}});
  }
  return bookmarks;
}

// A link of a paragraph: its text and the address a click on it opens.
struct ListLink {
  std::string text, address;
};

struct ListParagraph {
  std::string text;
  std::vector<ListLink> links;
  bool linkAlone = false;  // the paragraph is one link and nothing else
};

std::string WithScheme(std::string address) {
  return bookmarks::IsAbsoluteAddress(address) ? address : "http://" + address;
}

// Link fields give their target; the rest of the text its detected addresses.
ListParagraph ParagraphOf(const richtext::Document& list, const richtext::Paragraph& paragraph) {
  ListParagraph result;
  std::string plain;  // the text outside fields, each field's result a blank there
  std::uint32_t field = 0;
  for (const richtext::Run& run : paragraph.runs) {
    result.text += run.text;
    if (run.field == 0) {
      plain += run.text;
      field = 0;
      continue;
    }
    // Blanks of the same length keep the text before and after a field from running together into
    // one address, and the field's own text from being detected a second time.
    plain.append(run.text.size(), ' ');
    // Field numbers count from 1, with 0 for text outside fields; a number past the table counts
    // as no link.
    const auto link = run.field <= list.fields.size()
                          ? richtext::ParseHyperlink(list.fields[run.field - 1].instruction)
                          : std::nullopt;
    if (!link || link->Target().empty()) continue;
    // A link may be spread over several runs, say where part of it is bold; these join into one
    // link as long as no plain run stands between them.
    if (field == run.field && !result.links.empty())
      result.links.back().text += run.text;
    else
      result.links.push_back({run.text, link->Target()});
    field = run.field;
  }
  for (const richtext::UrlSpan& span : richtext::FindUrls(plain)) {
    std::string address = plain.substr(span.begin, span.end - span.begin);
    result.links.push_back({address, WithScheme(address)});
  }
  // The link has to cover the paragraph's text but for blanks at the ends, so a label in front of
  // it rules this out.
  result.linkAlone = result.links.size() == 1 && Trimmed(result.text) == result.links[0].text;
  return result;
}

// "<date>: <title>": the title, when the paragraph has that form.
std::optional<std::string_view> EntryTitle(std::string_view text, std::string_view* date) {
  // The first ": " divides, so a title may hold more of them: "1/2/24: News: today" gives the date
  // "1/2/24" and the title "News: today". Text that starts with ": " has no date and does not
  // count as an entry.
  const std::size_t colon = text.find(": ");
  if (colon == 0 || colon == std::string_view::npos) return std::nullopt;
  *date = text.substr(0, colon);
  return text.substr(colon + 2);
}

}  // namespace

ImportedEntries EntriesFromBookmarkFile(const String& path, std::string_view html,
                                        const DateFormat& shortDate, std::time_t now) {
  const bookmarks::BookmarkFile file = bookmarks::ReadBookmarkFile(html);
  if (!file.isBookmarkFile)
    throw std::runtime_error("\"" + path +
                             "\" is not a bookmark file (the HTML file of bookmarks that "
                             "browsers export), so nothing was imported");
  // Checked before any entry is built, so an import is whole or not at all, apart from the script
  // and data bookmarks EntriesOf leaves out.
  RefuseRelativeAddresses(path, file.bookmarks, CountScriptOrData(file.bookmarks));
  return EntriesOf(file.bookmarks, shortDate, now);
}

ImportedEntries EntriesFromDroppedText(const String& source, std::string_view text,
                                       const DateFormat& shortDate, std::time_t now) {
  const std::vector<Bookmark> dropped = DroppedAddresses(text);
  if (dropped.empty())
    throw std::runtime_error("Nothing was dropped onto the list from \"" + source + "\"");
  RefuseRelativeAddresses(source, dropped, CountScriptOrData(dropped));
  return EntriesOf(dropped, shortDate, now);
}

String SkippedMessage(const String& path, const ImportedEntries& entries) {
  if (entries.skipped == 0) return {};
  return Count(entries.imported, "bookmark") + " imported from \"" + path + "\"" +
         SkippedPart(entries.skipped) + ": they run scripts or carry their page in the address";
}

std::vector<Bookmark> BookmarksOfList(
    const richtext::Document& list,
    const std::function<std::optional<std::time_t>(std::string_view)>& parseDate) {
  // All paragraphs are read first, since whether one is a title depends on the next.
  std::vector<ListParagraph> paragraphs;
  paragraphs.reserve(list.paragraphs.size());
  for (const auto& paragraph : list.paragraphs) paragraphs.push_back(ParagraphOf(list, paragraph));
  std::vector<Bookmark> out;
  std::vector<std::string> folders;
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    const ListParagraph& p = paragraphs[i];
    std::string_view date;
    // A paragraph that is itself a lone link is never a title, so two addresses on successive
    // lines stay two bookmarks. EntryTitle comes last and has set `date` whenever this is true.
    const bool isTitle = i + 1 < paragraphs.size() && paragraphs[i + 1].linkAlone && !p.linkAlone &&
                         EntryTitle(p.text, &date);
    if (isTitle) {
      const ListLink& link = paragraphs[i + 1].links[0];
      out.push_back(Bookmark{std::string(*EntryTitle(p.text, &date)), link.address, parseDate(date),
                             folders});
      // Steps over the link's paragraph too; otherwise it would come out a second time under its
      // own text.
      ++i;
      continue;
    }
    // A heading replaces the folders instead of adding to them, and a blank paragraph leaves them
    // as they are. No paragraph leads back out of all folders, so bookmarks without one have to
    // stand before the first heading, as EntriesOf writes them.
    if (p.links.empty() && !Trimmed(p.text).empty()) folders = Split(Trimmed(p.text));
    for (const ListLink& link : p.links)
      out.push_back(Bookmark{link.text, link.address, {}, folders});
  }
  return out;
}

std::optional<std::time_t> ParseShortDate(std::string_view date) {
  const std::string text(date);
  std::tm local{};
  const char* end = strptime(text.c_str(), "%x", &local);
  // The whole text has to be a date: with anything left after it the result is empty.
  if (end == nullptr || *end != '\0') return std::nullopt;
  // -1 has mktime work out whether summer time held on that date; with 0 a summer date could come
  // out an hour off.
  local.tm_isdst = -1;
  const std::time_t when = std::mktime(&local);
  if (when == static_cast<std::time_t>(-1)) return std::nullopt;
  return when;
}
