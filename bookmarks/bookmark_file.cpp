#include "bookmarks/bookmark_file.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>

namespace bookmarks {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Upper(x) == Upper(y); });
}

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
  return std::search(text.begin(), text.end(), part.begin(), part.end(),
                     [](char x, char y) { return Upper(x) == Upper(y); }) != text.end();
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The character an entity's name (what stands between '&' and ';') stands for.
std::optional<char32_t> EntityCharacter(std::string_view name) {
  static constexpr std::pair<std::string_view, char32_t> kNamed[] = {
      {"amp", '&'},      {"lt", '<'},     {"gt", '>'},     {"quot", '"'},      {"apos", '\''},
      {"nbsp", 0xA0},    {"copy", 0xA9},  {"reg", 0xAE},   {"hellip", 0x2026}, {"ndash", 0x2013},
      {"mdash", 0x2014}, {"laquo", 0xAB}, {"raquo", 0xBB}, {"euro", 0x20AC}};
  for (auto [known, character] : kNamed)
    if (name == known) return character;
  if (name.size() < 2 || name[0] != '#') return std::nullopt;
  const bool hex = name[1] == 'x' || name[1] == 'X';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  std::uint32_t value = 0;
  auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
    return std::nullopt;
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0xFFFD;
  return static_cast<char32_t>(value);
}

// Blanks at either end dropped, every run of them inside one space.
std::string CollapseBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool blank = false;
  for (char c : text) {
    if (IsBlank(c)) {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

struct Tag {
  std::string name;  // upper case
  bool closing = false;
  std::string_view attributes;
};

// The value of attribute `wanted` among a tag's attributes, entities decoded.
std::optional<std::string> Attribute(std::string_view attributes, std::string_view wanted) {
  std::size_t i = 0;
  auto skipBlanks = [&] {
    while (i < attributes.size() && IsBlank(attributes[i])) ++i;
  };
  while (i < attributes.size()) {
    skipBlanks();
    const std::size_t nameStart = i;
    while (i < attributes.size() && !IsBlank(attributes[i]) && attributes[i] != '=') ++i;
    const std::string_view name = attributes.substr(nameStart, i - nameStart);
    skipBlanks();
    std::string_view value;
    if (i < attributes.size() && attributes[i] == '=') {
      ++i;
      skipBlanks();
      const char quote = i < attributes.size() ? attributes[i] : 0;
      if (quote == '"' || quote == '\'') {
        const std::size_t close = attributes.find(quote, i + 1);
        const std::size_t end = close == std::string_view::npos ? attributes.size() : close;
        value = attributes.substr(i + 1, end - i - 1);
        i = end + 1;
      } else {
        const std::size_t start = i;
        while (i < attributes.size() && !IsBlank(attributes[i])) ++i;
        value = attributes.substr(start, i - start);
      }
    }
    if (name.empty()) ++i;
    if (!name.empty() && EqualsIgnoringCase(name, wanted)) return DecodeEntities(value);
  }
  return std::nullopt;
}

// Seconds since 1970; some programs write milliseconds or microseconds instead.
std::optional<std::int64_t> AddDate(std::string_view attributes) {
  const auto text = Attribute(attributes, "ADD_DATE");
  if (!text) return std::nullopt;
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (error != std::errc() || end != text->data() + text->size() || value < 0) return std::nullopt;
  if (value > 100'000'000'000'000) return value / 1'000'000;
  if (value > 100'000'000'000) return value / 1000;
  return value;
}

// The end of the tag that starts at `start` ('<'): its '>' outside quoted values, or the first
// '>' when a quote is never closed.
std::size_t TagEnd(std::string_view html, std::size_t start) {
  char quote = 0;
  for (std::size_t i = start + 1; i < html.size(); ++i) {
    const char c = html[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      if (html[i - 1] == '=' || IsBlank(html[i - 1])) quote = c;
    } else if (c == '>') {
      return i;
    }
  }
  return html.find('>', start);
}

// Goes through the file's tags and text, keeping the folders open and the bookmark or folder
// name being read.
class Reader {
 public:
  explicit Reader(std::string_view html) : html_(html) {}

  BookmarkFile Read() {
    std::size_t i = 0;
    while (i < html_.size()) {
      const std::size_t open = html_.find('<', i);
      Text(html_.substr(i, open == std::string_view::npos ? std::string_view::npos : open - i));
      if (open == std::string_view::npos) break;
      i = Markup(open);
    }
    FinishLink();
    return std::move(file_);
  }

 private:
  // A comment, a declaration or a tag at `open`; the position after it.
  std::size_t Markup(std::size_t open) {
    const std::string_view rest = html_.substr(open);
    if (rest.starts_with("<!--")) {
      const std::size_t end = html_.find("-->", open + 4);
      return end == std::string_view::npos ? html_.size() : end + 3;
    }
    const std::size_t end = TagEnd(html_, open);
    const std::size_t after = end == std::string_view::npos ? html_.size() : end + 1;
    const std::string_view inside = html_.substr(open + 1, after - open - 2);
    if (rest.starts_with("<!")) {
      if (ContainsIgnoringCase(inside, "NETSCAPE-Bookmark-file")) file_.isBookmarkFile = true;
      return after;
    }
    Tag tag;
    std::size_t k = 0;
    if (k < inside.size() && inside[k] == '/') tag.closing = true, ++k;
    while (k < inside.size() && std::isalnum(static_cast<unsigned char>(inside[k])))
      tag.name += Upper(inside[k++]);
    if (tag.name.empty()) {  // a '<' that starts no tag is text
      Text(html_.substr(open, 1));
      return open + 1;
    }
    tag.attributes = inside.substr(k);
    OnTag(tag);
    return after;
  }

  void OnTag(const Tag& tag) {
    const std::string& name = tag.name;
    if (name == "A" && tag.closing) return FinishLink();
    if (name == "H3" && tag.closing) return FinishFolderName();
    if (name == "A") return StartLink(tag.attributes);
    // A new item ends a link or a folder name its file left open.
    if (name == "DT" || name == "DD" || name == "DL" || name == "H3") {
      FinishLink();
      FinishFolderName();
    }
    if (name == "DT") sawItem_ = true;
    if (name == "DD") sawItem_ = false;
    if (name == "H3") folderName_ = std::string();
    if (name == "DL" && !tag.closing) OpenList();
    if (name == "DL" && tag.closing) CloseList();
  }

  void Text(std::string_view text) {
    if (link_) linkText_ += text;
    if (folderName_) *folderName_ += text;
  }

  void StartLink(std::string_view attributes) {
    FinishLink();
    FinishFolderName();
    const auto address = Attribute(attributes, "HREF");
    if (!address) return;  // an anchor that links nowhere
    if (sawItem_ && !lists_.empty()) file_.isBookmarkFile = true;
    link_ = Bookmark{{}, CollapseBlanks(*address), AddDate(attributes), OpenFolders()};
    linkText_.clear();
  }

  void FinishLink() {
    if (!link_) return;
    link_->title = CollapseBlanks(DecodeEntities(linkText_));
    file_.bookmarks.push_back(std::move(*link_));
    link_.reset();
  }

  void FinishFolderName() {
    if (!folderName_) return;
    nextFolder_ = CollapseBlanks(DecodeEntities(*folderName_));
    folderName_.reset();
  }

  // A list right after a folder's name holds that folder's items; any other is a list of the
  // folder it is in.
  void OpenList() {
    lists_.push_back(std::move(nextFolder_));
    nextFolder_.reset();
  }

  void CloseList() {
    nextFolder_.reset();
    if (!lists_.empty()) lists_.pop_back();
  }

  std::vector<std::string> OpenFolders() const {
    std::vector<std::string> folders;
    for (const auto& list : lists_)
      if (list) folders.push_back(*list);
    return folders;
  }

  std::string_view html_;
  BookmarkFile file_;
  std::vector<std::optional<std::string>> lists_;  // the <DL>s open, named by their folder
  std::optional<std::string> nextFolder_;          // a name read, waiting for its list
  std::optional<std::string> folderName_;          // inside <H3>
  std::optional<Bookmark> link_;                   // inside <A>
  std::string linkText_;
  bool sawItem_ = false;  // a <DT> came since the last <DD>
};

void Indent(std::string& out, std::size_t level) {
  out.append(4 * level, ' ');
}

}  // namespace

BookmarkFile ReadBookmarkFile(std::string_view html) {
  if (html.starts_with("\xEF\xBB\xBF")) html.remove_prefix(3);
  return Reader(html).Read();
}

std::string WriteBookmarkFile(const std::vector<Bookmark>& bookmarks) {
  std::string out =
      "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
      "<!-- This is an automatically generated file.\n"
      "     It will be read and overwritten.\n"
      "     DO NOT EDIT! -->\n"
      "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
      "<TITLE>Bookmarks</TITLE>\n"
      "<H1>Bookmarks</H1>\n"
      "<DL><p>\n";
  std::vector<std::string> open;
  for (const Bookmark& bookmark : bookmarks) {
    const auto& folders = bookmark.folders;
    std::size_t shared = 0;
    while (shared < open.size() && shared < folders.size() && open[shared] == folders[shared])
      ++shared;
    for (; open.size() > shared; open.pop_back()) Indent(out, open.size()), out += "</DL><p>\n";
    for (; open.size() < folders.size(); open.push_back(folders[open.size()])) {
      Indent(out, open.size() + 1);
      out += "<DT><H3>" + EscapeHtml(folders[open.size()]) + "</H3>\n";
      Indent(out, open.size() + 1);
      out += "<DL><p>\n";
    }
    Indent(out, open.size() + 1);
    out += "<DT><A HREF=\"" + EscapeHtml(bookmark.address) + "\"";
    if (bookmark.added) out += " ADD_DATE=\"" + std::to_string(*bookmark.added) + "\"";
    out += ">" + EscapeHtml(bookmark.title) + "</A>\n";
  }
  for (; !open.empty(); open.pop_back()) Indent(out, open.size()), out += "</DL><p>\n";
  out += "</DL><p>\n";
  return out;
}

bool IsAbsoluteAddress(std::string_view address) {
  const std::size_t colon = address.find(':');
  if (colon == std::string_view::npos || colon < 2 || colon + 1 == address.size()) return false;
  if (!std::isalpha(static_cast<unsigned char>(address[0]))) return false;
  return std::all_of(
      address.begin(), address.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
      });
}

bool IsScriptOrData(std::string_view address) {
  auto hasScheme = [address](std::string_view scheme) {
    return address.size() > scheme.size() &&
           EqualsIgnoringCase(address.substr(0, scheme.size()), scheme);
  };
  return hasScheme("javascript:") || hasScheme("data:");
}

std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string DecodeEntities(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t semicolon = text[i] == '&' ? text.find(';', i + 1) : std::string_view::npos;
    const auto character = semicolon != std::string_view::npos && semicolon - i <= 10
                               ? EntityCharacter(text.substr(i + 1, semicolon - i - 1))
                               : std::nullopt;
    if (!character) {
      out += text[i];
      continue;
    }
    AppendUtf8(out, *character);
    i = semicolon;
  }
  return out;
}

}  // namespace bookmarks
