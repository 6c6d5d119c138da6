#include "toolkit/shown_title.h"

namespace toolkit {

namespace {

constexpr std::string_view kEllipsis = "\u2026";

bool StartsCharacter(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;  // not a continuation byte
}

// The byte offset at which the character numbered `count` (from 0) starts, or npos when the
// text has no more than `count` characters.
std::size_t OffsetOfCharacter(std::string_view text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t offset = 0; offset < text.size(); ++offset) {
    if (!StartsCharacter(text[offset])) continue;
    if (seen++ == count) return offset;
  }
  return std::string_view::npos;
}

}  // namespace

String ShownTitle(std::string_view title) {
  // Fewer bytes than the limit are fewer characters too: the usual title is not scanned.
  if (title.size() <= kShownTitleLength) return String(title);
  // The last character that may be shown, and whether another comes after it.
  std::size_t last = OffsetOfCharacter(title, kShownTitleLength - 1);
  if (last == std::string_view::npos ||
      OffsetOfCharacter(title.substr(last), 1) == std::string_view::npos)
    return String(title);
  return String(title.substr(0, last)).append(kEllipsis);
}

}  // namespace toolkit
