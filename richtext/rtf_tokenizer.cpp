/*
 * Turns RTF bytes into listener calls in one pass, with pos_ as the only state. Run picks a branch
 * from the byte at pos_, and ReadText or ReadControl moves pos_ past what it consumes before Run
 * looks again. Text and names are handed over as views into the input, so nothing is copied.
 * Malformed or cut-off input is skipped or shortened, never raised as an error.
 */
#include "richtext/rtf_tokenizer.h"

#include <array>
#include <limits>

namespace richtext {
namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Bytes that end a stretch of text.
constexpr std::array<bool, 256> kSpecial = [] {
  std::array<bool, 256> special{};
  // Each byte here needs its own case in Run: one without would fall to ReadText, which would take
  // nothing, and the loop would never advance.
  for (const char c : {'\\', '{', '}', '\r', '\n', '\0'}) special[static_cast<unsigned char>(c)] = true;
  return special;
}();

// A name no table entry has, given to overlong control words.
constexpr std::string_view kOverlongWord = "?overlong";

}  // namespace

std::size_t RtfTokenizer::Run(RtfListener& listener) {
  while (pos_ < input_.size()) {
    const char c = input_[pos_];
    switch (c) {
      case '{':
        ++pos_;
        listener.OnGroupBegin();
        break;
      case '}':
        ++pos_;
        // pos_ is already past the brace, so the offset returned is that of the first byte after
        // the closed group.
        if (!listener.OnGroupEnd()) return pos_;
        break;
      case '\\':
        ReadControl(listener);
        break;
      case '\r':
      case '\n':
      case '\0':
        ++pos_;  // line ends are for people reading the file; NUL carries nothing
        break;
      default:
        ReadText(listener);
        break;
    }
  }
  return pos_;
}

void RtfTokenizer::ReadText(RtfListener& listener) {
  const std::size_t start = pos_;
  while (pos_ < input_.size() && !kSpecial[static_cast<unsigned char>(input_[pos_])]) ++pos_;
  listener.OnText(input_.substr(start, pos_ - start));
}

void RtfTokenizer::ReadControl(RtfListener& listener) {
  ++pos_;  // the backslash
  if (pos_ >= input_.size()) return;
  const char first = input_[pos_];
  if (!IsLetter(first)) {
    ++pos_;
    switch (first) {
      case '\\':
      case '{':
      case '}':
        listener.OnText(input_.substr(pos_ - 1, 1));
        return;
      case '\r':
      case '\n':
        listener.OnControlWord("par", std::nullopt);
        return;
      case '\'': {
        const int high = pos_ < input_.size() ? HexValue(input_[pos_]) : -1;
        const int low = pos_ + 1 < input_.size() ? HexValue(input_[pos_ + 1]) : -1;
        // pos_ stays just after the quote, so what follows is read as ordinary input: \'4g gives
        // the text "4g".
        if (high < 0 || low < 0) return;  // a broken \'hh is dropped
        pos_ += 2;
        listener.OnHexByte(static_cast<std::uint8_t>(high * 16 + low));
        return;
      }
      case '\0':
        return;
      default:
        listener.OnControlWord(input_.substr(pos_ - 1, 1), std::nullopt);
        return;
    }
  }

  const std::size_t nameStart = pos_;
  while (pos_ < input_.size() && IsLetter(input_[pos_])) ++pos_;
  std::string_view name = input_.substr(nameStart, pos_ - nameStart);
  // The '?' cannot occur in a name made of letters, so this never matches a real word.
  if (name.size() > kMaxWordLength) name = kOverlongWord;

  std::optional<std::int32_t> parameter;
  bool negative = false;
  // A '-' with no digit after it is left in place and becomes text.
  if (pos_ + 1 < input_.size() && input_[pos_] == '-' && IsDigit(input_[pos_ + 1])) {
    negative = true;
    ++pos_;
  }
  if (pos_ < input_.size() && IsDigit(input_[pos_])) {
    std::int64_t value = 0;
    std::size_t digits = 0;
    for (; pos_ < input_.size() && IsDigit(input_[pos_]); ++pos_, ++digits) {
      // Further digits are consumed but not counted, which keeps value within 64 bits: 12345678901
      // gives 1234567890.
      if (digits < kMaxParameterDigits) value = value * 10 + (input_[pos_] - '0');
    }
    if (negative) value = -value;
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    // Ten digits can still exceed 32 bits: 9999999999 becomes 2147483647.
    parameter = static_cast<std::int32_t>(value < kMin ? kMin : value > kMax ? kMax : value);
  }
  // Only one space is taken; a second one is text.
  if (pos_ < input_.size() && input_[pos_] == ' ') ++pos_;  // the delimiter belongs to the word

  if (name == "bin") {
    // The data is never lexed: it may hold braces and backslashes of its own.
    const std::size_t length = parameter && *parameter > 0 ? static_cast<std::size_t>(*parameter) : 0;
    const std::size_t available = input_.size() - pos_;
    // A length beyond the input is cut to what is left: \bin100 with 5 bytes remaining hands over
    // 5.
    const std::size_t taken = length < available ? length : available;
    listener.OnBinary(input_.substr(pos_, taken));
    pos_ += taken;
    return;
  }
  listener.OnControlWord(name, parameter);
}

}  // namespace richtext
