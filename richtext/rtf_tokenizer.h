// Splits RTF into groups, control words (with their parameter), control symbols, \'hh bytes,
// text and \bin data, and hands them to a listener. It knows nothing of what the words mean,
// except that \bin N is followed by N bytes that are never lexed. It never recurses and looks
// at every byte a bounded number of times.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "richtext/encoding.h"
#include "richtext/rtf_diagnostics.h"

namespace richtext {

// The calls a listener takes. The tokenizer is a template over the listener's type, so that
// a final listener class is called directly; this interface documents the calls and serves
// listeners that want virtual dispatch.
class RtfListener {
 public:
  virtual ~RtfListener() = default;
  virtual void OnGroupBegin() = 0;
  // Returns false to stop reading (the outermost group has closed).
  virtual bool OnGroupEnd() = 0;
  // A control symbol such as \~ comes as a word with a one-character name and no parameter.
  virtual void OnControlWord(std::string_view name,
                             const std::optional<std::int32_t>& parameter) = 0;
  virtual void OnHexByte(std::uint8_t byte) = 0;
  // Never holds '\\', '{', '}', CR, LF or NUL, which RTF text does not carry as such. `ascii`:
  // every byte is known to be below 0x80 (when false, some may be or none).
  virtual void OnText(std::string_view bytes, bool ascii) = 0;
  virtual void OnBinary(std::string_view data) = 0;
  // A listener may also have `std::size_t ReadAhead(std::string_view input, std::size_t pos)`:
  // it reads what it can from `pos` on faster than token by token and returns where it
  // stopped (`pos` when it read nothing); the tokenizer goes on from there. And it may have
  // `void OnProblem(RtfProblem, std::size_t offset)`, told of what the tokenizer drops or cuts.
};

class RtfTokenizer {
 public:
  // Longer control words are read whole but reported under no name the table knows.
  static constexpr std::size_t kMaxWordLength = 32;
  // Parameters beyond this many digits keep their first digits' value, clamped to 32 bits.
  static constexpr std::size_t kMaxParameterDigits = 10;

  explicit RtfTokenizer(std::string_view input) : input_(input) {}

  // Reads until the listener stops or the input ends; returns the offset reached.
  template <typename Listener>
  std::size_t Run(Listener& listener);

  // The offset after the token last handed to the listener.
  std::size_t Position() const { return pos_; }

 private:
  template <typename Listener>
  void ReadControl(Listener& listener);
  template <typename Listener>
  void ReadControlSymbol(Listener& listener, char symbol);
  template <typename Listener>
  void ReadText(Listener& listener);

  std::string_view input_;
  std::size_t pos_ = 0;
};

namespace tokenizer_detail {

inline bool IsLetter(char c) {
  return static_cast<unsigned char>((c | 0x20) - 'a') < 26;
}
inline bool IsDigit(char c) {
  return static_cast<unsigned char>(c - '0') < 10;
}

// The value of a hexadecimal digit, or -1.
inline constexpr std::array<std::int8_t, 256> kHexValue = [] {
  std::array<std::int8_t, 256> value{};
  for (std::size_t c = 0; c < value.size(); ++c) {
    value[c] = c >= '0' && c <= '9'   ? static_cast<std::int8_t>(c - '0')
               : c >= 'a' && c <= 'f' ? static_cast<std::int8_t>(c - 'a' + 10)
               : c >= 'A' && c <= 'F' ? static_cast<std::int8_t>(c - 'A' + 10)
                                      : std::int8_t{-1};
  }
  return value;
}();
inline int HexValue(char c) {
  return kHexValue[static_cast<unsigned char>(c)];
}

// Bytes that end a stretch of text.
inline constexpr std::array<bool, 256> kSpecial = [] {
  std::array<bool, 256> special{};
  for (const char c : {'\\', '{', '}', '\r', '\n', '\0'})
    special[static_cast<unsigned char>(c)] = true;
  return special;
}();

// A stretch of text: its length, and whether all of it is known to be ASCII.
struct TextSpan {
  std::size_t length = 0;
  bool ascii = false;  // false: it may hold bytes of 0x80 and above
};

// The stretch of text at the start of `bytes`, looked at sixteen bytes at a time.
[[gnu::always_inline]] inline TextSpan ScanText(std::string_view bytes) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i backslash = _mm_set1_epi8('\\'), open = _mm_set1_epi8('{'),
                close = _mm_set1_epi8('}'), cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'),
                zero = _mm_setzero_si128();
  unsigned high = 0;  // bytes of 0x80 and above met so far
  for (; i + 16 <= bytes.size(); i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
    const __m128i special = _mm_or_si128(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, backslash), _mm_cmpeq_epi8(block, open)),
                     _mm_or_si128(_mm_cmpeq_epi8(block, close), _mm_cmpeq_epi8(block, cr))),
        _mm_or_si128(_mm_cmpeq_epi8(block, lf), _mm_cmpeq_epi8(block, zero)));
    const auto specials = static_cast<unsigned>(_mm_movemask_epi8(special));
    const auto highs = static_cast<unsigned>(_mm_movemask_epi8(block));
    if (specials != 0) {
      const auto end = static_cast<unsigned>(std::countr_zero(specials));
      high |= highs & ((1u << end) - 1);
      return {i + end, high == 0};
    }
    high |= highs;
  }
  while (i < bytes.size() && !kSpecial[static_cast<unsigned char>(bytes[i])]) {
    high |= static_cast<unsigned char>(bytes[i]) & 0x80u;
    ++i;
  }
  return {i, high == 0};
#else
  using Bytes = unsigned char __attribute__((vector_size(16)));
  constexpr std::size_t kWidth = sizeof(Bytes);
  const auto splat = [](char c) { return Bytes{} + static_cast<unsigned char>(c); };
  for (; i + kWidth <= bytes.size(); i += kWidth) {
    Bytes block;
    std::memcpy(&block, bytes.data() + i, kWidth);
    const auto special = (block == splat('\\')) | (block == splat('{')) | (block == splat('}')) |
                         (block == splat('\r')) | (block == splat('\n')) | (block == splat('\0'));
    std::uint64_t halves[2];
    std::memcpy(halves, &special, kWidth);
    if (halves[0] != 0) return {i + encoding::FirstMarkedByte(halves[0])};
    if (halves[1] != 0) return {i + 8 + encoding::FirstMarkedByte(halves[1])};
  }
  while (i < bytes.size() && !kSpecial[static_cast<unsigned char>(bytes[i])]) ++i;
  return {i};
#endif
}

// The leading digits of the eight bytes at `p`: how many (8 when all are), and, when fewer
// than eight, their value. Looked at all at once, since most parameters are short.
struct LeadingDigits {
  unsigned count;
  std::uint32_t value;
};
[[gnu::always_inline]] inline LeadingDigits EightDigitsAt(const char* p) {
  std::uint64_t bytes;
  std::memcpy(&bytes, p, sizeof bytes);
  const std::uint64_t digits = bytes ^ 0x3030303030303030u;  // '0'..'9' become 0..9
  // The top bit of each byte whose value is 10 or more.
  const std::uint64_t notDigit =
      (((digits & 0x7F7F7F7F7F7F7F7Fu) + 0x7676767676767676u) | digits) & 0x8080808080808080u;
  const unsigned count = notDigit == 0 ? 8 : static_cast<unsigned>(std::countr_zero(notDigit)) / 8;
  if (count == 0 || count == 8) return {count, 0};
  // The digits moved to the top, zeros below them, then combined in pairs, fours, eights.
  std::uint64_t value = digits << (64 - 8 * count);
  value = (value & 0x0F0F0F0F0F0F0F0Fu) * 2561 >> 8;
  value = (value & 0x00FF00FF00FF00FFu) * 6553601 >> 16;
  value = (value & 0x0000FFFF0000FFFFu) * 42949672960001u >> 32;
  return {count, static_cast<std::uint32_t>(value)};
}

// The digits at `pos` one by one, for parameters near the end of the input or of eight
// digits and more.
inline bool ReadLongParameter(const char* bytes, std::size_t size, std::size_t& pos, bool negative,
                              std::int32_t& value) {
  constexpr std::size_t kMaxDigits = RtfTokenizer::kMaxParameterDigits;
  if (pos >= size || !IsDigit(bytes[pos])) return false;
  const std::size_t counted = size - pos < kMaxDigits ? size : pos + kMaxDigits;
  std::int64_t number = 0;
  for (; pos < counted && IsDigit(bytes[pos]); ++pos) number = number * 10 + (bytes[pos] - '0');
  while (pos < size && IsDigit(bytes[pos])) ++pos;  // beyond the counted
  if (negative) number = -number;
  constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  value = static_cast<std::int32_t>(number < kMin ? kMin : number > kMax ? kMax : number);
  return true;
}

// The parameter of a control word at `pos` (an optional '-' and digits), reading past it
// into `value`; false when there is none. Beyond kMaxParameterDigits digits the first ones
// give the value, which is clamped to 32 bits.
[[gnu::always_inline]] inline bool ReadParameter(const char* bytes, std::size_t size,
                                                 std::size_t& pos, std::int32_t& value) {
  const bool negative = pos + 1 < size && bytes[pos] == '-' && IsDigit(bytes[pos + 1]);
  if (negative) ++pos;
  if constexpr (std::endian::native == std::endian::little) {
    if (size - pos >= 8) {
      const LeadingDigits digits = EightDigitsAt(bytes + pos);
      if (digits.count == 0) return false;
      if (digits.count < 8) {
        pos += digits.count;
        const auto magnitude = static_cast<std::int32_t>(digits.value);  // below 10^7
        value = negative ? -magnitude : magnitude;
        return true;
      }
    }
  }
  return ReadLongParameter(bytes, size, pos, negative, value);
}

// A name no table entry has, given to overlong control words.
inline constexpr std::string_view kOverlongWord = "?overlong";

template <typename Listener>
void Report(Listener& listener, RtfProblem problem, std::size_t offset) {
  if constexpr (requires { listener.OnProblem(problem, offset); })
    listener.OnProblem(problem, offset);
}

// Whether the digits of a parameter kMaxParameterDigits long or longer were cut or clamped.
inline bool ParameterOverflows(std::string_view digits, bool negative) {
  if (digits.size() > RtfTokenizer::kMaxParameterDigits) return true;
  std::int64_t number = 0;
  for (const char c : digits) number = number * 10 + (c - '0');
  return negative ? -number < std::numeric_limits<std::int32_t>::min()
                  : number > std::numeric_limits<std::int32_t>::max();
}

}  // namespace tokenizer_detail

template <typename Listener>
std::size_t RtfTokenizer::Run(Listener& listener) {
  while (pos_ < input_.size()) {
    if constexpr (requires { listener.ReadAhead(input_, pos_); }) {
      pos_ = listener.ReadAhead(input_, pos_);
      if (pos_ >= input_.size()) break;
    }
    const char c = input_[pos_];
    switch (c) {
      case '{':
        ++pos_;
        listener.OnGroupBegin();
        break;
      case '}':
        ++pos_;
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

template <typename Listener>
void RtfTokenizer::ReadText(Listener& listener) {
  const std::size_t start = pos_;
  const tokenizer_detail::TextSpan span = tokenizer_detail::ScanText(input_.substr(pos_));
  pos_ += span.length;
  listener.OnText(input_.substr(start, span.length), span.ascii);
}

// A backslash and one character that is no letter: an escaped brace or backslash, a line
// break (a paragraph), a hex byte, or a control symbol such as \~.
template <typename Listener>
void RtfTokenizer::ReadControlSymbol(Listener& listener, char symbol) {
  ++pos_;
  switch (symbol) {
    case '\\':
    case '{':
    case '}':
      listener.OnText(input_.substr(pos_ - 1, 1), true);
      return;
    case '\r':
    case '\n':
      listener.OnControlWord("par", std::nullopt);
      return;
    case '\'': {
      const int high = pos_ < input_.size() ? tokenizer_detail::HexValue(input_[pos_]) : -1;
      const int low = pos_ + 1 < input_.size() ? tokenizer_detail::HexValue(input_[pos_ + 1]) : -1;
      if (high < 0 || low < 0) {  // a broken \'hh is dropped
        const bool cut = (high >= 0 || pos_ >= input_.size()) && pos_ + 1 >= input_.size();
        tokenizer_detail::Report(listener, cut ? RtfProblem::kCutOff : RtfProblem::kBadHex,
                                 pos_ - 2);
        return;
      }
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

template <typename Listener>
void RtfTokenizer::ReadControl(Listener& listener) {
  ++pos_;  // the backslash
  if (pos_ >= input_.size())
    return tokenizer_detail::Report(listener, RtfProblem::kCutOff, pos_ - 1);
  const char first = input_[pos_];
  if (!tokenizer_detail::IsLetter(first)) return ReadControlSymbol(listener, first);

  const char* const bytes = input_.data();
  const std::size_t size = input_.size();
  std::size_t pos = pos_;
  const std::size_t nameStart = pos;
  while (pos < size && tokenizer_detail::IsLetter(bytes[pos])) ++pos;
  std::string_view name(bytes + nameStart, pos - nameStart);
  if (name.size() > kMaxWordLength) [[unlikely]] {
    name = tokenizer_detail::kOverlongWord;
    tokenizer_detail::Report(listener, RtfProblem::kOverlongWord, nameStart - 1);
  }

  std::int32_t value = 0;
  std::optional<std::int32_t> parameter;
  const std::size_t nameEnd = pos;
  if (tokenizer_detail::ReadParameter(bytes, size, pos, value)) parameter = value;
  if (pos - nameEnd >= kMaxParameterDigits) [[unlikely]] {
    const bool negative = bytes[nameEnd] == '-';
    const std::string_view digits(bytes + nameEnd + negative, pos - nameEnd - negative);
    if (tokenizer_detail::ParameterOverflows(digits, negative))
      tokenizer_detail::Report(listener, RtfProblem::kBadParameter, nameStart - 1);
  }
  pos_ = pos;
  if (pos_ < input_.size() && input_[pos_] == ' ') ++pos_;  // the delimiter belongs to the word

  // Compared byte by byte: the reader's loop is too large for the compiler to inline a
  // string comparison here, and "par" has the same length.
  if (name.size() == 3 && name[0] == 'b' && name[1] == 'i' && name[2] == 'n') {
    // The data is never lexed: it may hold braces and backslashes of its own.
    const std::size_t length =
        parameter && *parameter > 0 ? static_cast<std::size_t>(*parameter) : 0;
    const std::size_t available = input_.size() - pos_;
    const std::size_t taken = length < available ? length : available;
    if (parameter && *parameter < 0)
      tokenizer_detail::Report(listener, RtfProblem::kBadParameter, nameStart - 1);
    if (length > available) tokenizer_detail::Report(listener, RtfProblem::kCutOff, nameStart - 1);
    listener.OnBinary(input_.substr(pos_, taken));
    pos_ += taken;
    return;
  }
  listener.OnControlWord(name, parameter);
}

}  // namespace richtext
