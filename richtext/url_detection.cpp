#include "richtext/url_detection.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include "richtext/encoding.h"

namespace richtext {
namespace {

struct Scheme {
  std::string_view name;  // without the ':'
  bool needsSlashes;      // "name://" rather than "name:"
};

constexpr Scheme kSchemes[] = {
    {"http", true}, {"https", true},   {"ftp", true},    {"ftps", true},    {"sftp", true},
    {"file", true}, {"gopher", true},  {"telnet", true}, {"wais", true},    {"prospero", true},
    {"nntp", true}, {"irc", true},     {"ircs", true},   {"ssh", true},     {"git", true},
    {"svn", true},  {"ws", true},      {"wss", true},    {"rtsp", true},    {"webcal", true},
    {"feed", true}, {"mailto", false}, {"news", false},  {"tel", false},    {"callto", false},
    {"sip", false}, {"sips", false},   {"xmpp", false},  {"magnet", false},
};

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view prefix) {
  if (text.size() - at < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (Lower(text[at + i]) != prefix[i]) return false;
  }
  return true;
}

// Length of the address prefix at `at` ("https://", "mailto:", "www."), or 0.
std::size_t PrefixAt(std::string_view text, std::size_t at) {
  if (StartsWithNoCase(text, at, "www.")) return 4;
  const char first = Lower(text[at]);
  for (const Scheme& scheme : kSchemes) {
    if (scheme.name[0] != first || !StartsWithNoCase(text, at, scheme.name)) continue;
    const std::string_view rest = text.substr(at + scheme.name.size());
    if (scheme.needsSlashes ? rest.starts_with("://") : rest.starts_with(":")) {
      return scheme.name.size() + (scheme.needsSlashes ? 3 : 1);
    }
  }
  return 0;
}

// First letters of the prefixes, so that most positions are passed over at once.
constexpr auto kPrefixStarts = [] {
  std::array<bool, 256> starts{};
  starts['w'] = starts['W'] = true;
  for (const Scheme& scheme : kSchemes) {
    const auto first = static_cast<unsigned char>(scheme.name[0]);
    starts[first] = true;
    starts[first - 'a' + 'A'] = true;
  }
  return starts;
}();

// True where an address may begin: a prefix letter not inside a word.
bool IsWordStart(std::string_view text, std::size_t at) {
  if (!kPrefixStarts[static_cast<unsigned char>(text[at])]) return false;
  if (at == 0) return true;
  const char before = text[at - 1];
  return !IsAsciiAlnum(before) && before != '.' && before != '-' && before != '+' && before != '_';
}

// Characters no link holds: white space, control characters, quotes, angle brackets.
constexpr bool EndsLink(char32_t c) {
  if (c <= 0x20 || c == 0x7F) return true;
  switch (c) {
    case '"':
    case '<':
    case '>':
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
    case 0x00AB:
    case 0x00BB:
    case 0x2018:
    case 0x2019:
    case 0x201A:
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x2039:
    case 0x203A:
    case 0x300C:
    case 0x300D:
    case 0x300E:
    case 0x300F:
    case 0xFF08:
    case 0xFF09:
      return true;
    default:
      return (c >= 0x80 && c <= 0x9F) || (c >= 0x2000 && c <= 0x200B);
  }
}

// EndsLink for the ASCII characters, looked up rather than decoded: most of a link is ASCII.
constexpr auto kEndsLinkAscii = [] {
  std::array<bool, 128> ends{};
  for (char32_t c = 0; c < 128; ++c) ends[c] = EndsLink(c);
  return ends;
}();

using Bytes = unsigned char __attribute__((vector_size(16)));
constexpr std::size_t kWidth = sizeof(Bytes);

Bytes Splat(unsigned char c) {
  return Bytes{} + c;
}

// The index of the first marked byte of a vector comparison's result, or kWidth.
std::size_t FirstMarked(const Bytes& marks) {
  std::uint64_t halves[2];
  std::memcpy(halves, &marks, kWidth);
  if (halves[0] != 0) return encoding::FirstMarkedByte(halves[0]);
  if (halves[1] != 0) return 8 + encoding::FirstMarkedByte(halves[1]);
  return kWidth;
}

// Where the link that goes on at `from` ends. ASCII is looked at sixteen bytes at a time,
// other characters decoded one by one.
std::size_t ScanToEnd(std::string_view text, std::size_t from) {
  std::size_t pos = from;
  while (pos < text.size()) {
    if (pos + kWidth <= text.size()) {
      Bytes block;
      std::memcpy(&block, text.data() + pos, kWidth);
      const Bytes stops = (block <= Splat(0x20)) | (block >= Splat(0x7F)) | (block == Splat('"')) |
                          (block == Splat('<')) | (block == Splat('>'));
      const std::size_t stop = FirstMarked(stops);
      pos += stop;
      if (stop == kWidth) continue;
    }
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      if (kEndsLinkAscii[byte]) return pos;
      ++pos;
      continue;
    }
    const std::size_t here = pos;
    if (EndsLink(encoding::NextCodePoint(text, pos))) return here;
  }
  return pos;
}

// Closing minus opening brackets in [begin, end), per kind: ( [ {.
std::array<long, 3> BracketBalance(std::string_view text, std::size_t begin, std::size_t end) {
  std::array<long, 3> balance{};
  for (std::size_t i = begin; i < end; ++i) {
    switch (text[i]) {
      case '(':
        --balance[0];
        break;
      case '[':
        --balance[1];
        break;
      case '{':
        --balance[2];
        break;
      case ')':
        ++balance[0];
        break;
      case ']':
        ++balance[1];
        break;
      case '}':
        ++balance[2];
        break;
      default:
        break;
    }
  }
  return balance;
}

// Leaves out trailing punctuation and closing brackets whose opening one is not in the link.
// The brackets are counted only when the link ends in one.
std::size_t TrimEnd(std::string_view text, std::size_t begin, std::size_t end) {
  constexpr std::string_view kClose = ")]}";
  std::optional<std::array<long, 3>> balance;
  while (end > begin) {
    const char last = text[end - 1];
    if (std::string_view(".,;:!?'").find(last) != std::string_view::npos) {
      --end;
      continue;
    }
    const auto close = kClose.find(last);
    if (close == std::string_view::npos) break;
    if (!balance) balance = BracketBalance(text, begin, end);  // punctuation taken off holds none
    if ((*balance)[close] <= 0) break;
    --(*balance)[close];
    --end;
  }
  return end;
}

// The next byte at or after `from` where an address may be recognised: a ':' (ending a
// scheme) or a 'w' (beginning "www."); text.size() for none.
std::size_t NextMark(std::string_view text, std::size_t from) {
  std::size_t pos = from;
  for (; pos + kWidth <= text.size(); pos += kWidth) {
    Bytes block;
    std::memcpy(&block, text.data() + pos, kWidth);
    const Bytes marks = (block == Splat(':')) | ((block | Splat(0x20)) == Splat('w'));
    if (const std::size_t mark = FirstMarked(marks); mark < kWidth) return pos + mark;
  }
  for (; pos < text.size(); ++pos)
    if (text[pos] == ':' || Lower(text[pos]) == 'w') return pos;
  return pos;
}

// Where the letters before the ':' at `colon` begin, the only place a scheme ending there
// can begin at the start of a word; `colon` when there are none or more than any scheme has.
std::size_t SchemeStartBefore(std::string_view text, std::size_t colon) {
  constexpr std::size_t kLongestScheme = 8;
  std::size_t start = colon;
  while (start > 0 && colon - start <= kLongestScheme && IsAsciiLetter(text[start - 1])) --start;
  return colon - start > kLongestScheme ? colon : start;
}

}  // namespace

// An address begins with "www." or a scheme and its ':', at the start of a word: only at a
// 'w' or at the letters before a ':' can one begin, so only those places are tried, in the
// order of the text.
std::vector<UrlSpan> FindUrls(std::string_view text) {
  std::vector<UrlSpan> spans;
  std::size_t pos = 0;  // no address begins before it
  for (std::size_t mark = NextMark(text, 0); mark < text.size(); mark = NextMark(text, mark + 1)) {
    const std::size_t start = text[mark] == ':' ? SchemeStartBefore(text, mark) : mark;
    if (start < pos || (text[mark] == ':' && start == mark)) continue;
    const std::size_t prefix = IsWordStart(text, start) ? PrefixAt(text, start) : 0;
    if (prefix == 0) continue;
    const std::size_t end = TrimEnd(text, start, ScanToEnd(text, start + prefix));
    if (end > start + prefix) {
      spans.push_back({start, end});
      pos = end;
    } else {
      pos = start + prefix;
    }
    if (pos > mark + 1) mark = pos - 1;
  }
  return spans;
}

DocumentLinks::DocumentLinks(const Document& document) {
  links_.reserve(document.paragraphs.size());
  for (const Paragraph& paragraph : document.paragraphs)
    links_.push_back(FindUrls(paragraph.Text()));
}

void DocumentLinks::Update(const Document& document, std::size_t first, std::size_t removed,
                           std::size_t inserted) {
  first = std::min(first, links_.size());
  removed = std::min(removed, links_.size() - first);
  inserted =
      std::min(inserted, document.paragraphs.size() - std::min(first, document.paragraphs.size()));
  std::vector<std::vector<UrlSpan>> fresh;
  fresh.reserve(inserted);
  for (std::size_t i = first; i < first + inserted; ++i)
    fresh.push_back(FindUrls(document.paragraphs[i].Text()));
  const auto at = links_.begin() + static_cast<std::ptrdiff_t>(first);
  links_.erase(at, at + static_cast<std::ptrdiff_t>(removed));
  links_.insert(links_.begin() + static_cast<std::ptrdiff_t>(first),
                std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
}

}  // namespace richtext
