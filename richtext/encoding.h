// Character encodings used by the reader, the writer and the plain-text decoder: UTF-8 and
// UTF-16 helpers, and Windows code pages through iconv.
#pragma once

#include <iconv.h>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace richtext::encoding {

inline constexpr char32_t kReplacement = 0xFFFD;

// The UTF-8 bytes of one character, at most four.
struct Utf8Char {
  std::array<char, 4> bytes{};
  std::uint8_t length = 0;
};

constexpr Utf8Char EncodeUtf8(char32_t c) {
  if ((c >= 0xD800 && c <= 0xDFFF) || c >= 0x110000) c = kReplacement;
  const auto byte = [](char32_t value) { return static_cast<char>(value); };
  if (c < 0x80) return {{byte(c)}, 1};
  if (c < 0x800) return {{byte(0xC0 | (c >> 6)), byte(0x80 | (c & 0x3F))}, 2};
  if (c < 0x10000) {
    return {{byte(0xE0 | (c >> 12)), byte(0x80 | ((c >> 6) & 0x3F)), byte(0x80 | (c & 0x3F))}, 3};
  }
  return {{byte(0xF0 | (c >> 18)), byte(0x80 | ((c >> 12) & 0x3F)), byte(0x80 | ((c >> 6) & 0x3F)),
           byte(0x80 | (c & 0x3F))},
          4};
}

// Byte by byte: for one to four bytes this beats a call to append.
inline void AppendUtf8(std::string& out, const Utf8Char& c) {
  for (std::uint8_t i = 0; i < c.length; ++i) out.push_back(c.bytes[i]);
}

// Surrogates and values beyond U+10FFFF are written as U+FFFD.
inline void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else {
    AppendUtf8(out, EncodeUtf8(c));
  }
}

// The index of the first nonzero byte of `word` as it lay in memory (a mask read from a
// vector of byte comparisons).
inline std::size_t FirstMarkedByte(std::uint64_t word) {
  const int bits =
      std::endian::native == std::endian::little ? std::countr_zero(word) : std::countl_zero(word);
  return static_cast<std::size_t>(bits) / 8;
}

// Copies `count` bytes with a few moves of fixed size, overlapping where the count is not a
// multiple of them: the pieces of RTF and of text are mostly shorter than a call to memcpy
// is worth.
[[gnu::always_inline]] inline void CopyBytes(char* to, const char* from, std::size_t count) {
  if (count >= 16) {
    if (count > 64) {
      std::memcpy(to, from, count);
      return;
    }
    for (std::size_t i = 0; i + 16 < count; i += 16) std::memcpy(to + i, from + i, 16);
    std::memcpy(to + count - 16, from + count - 16, 16);
  } else if (count >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + count - 8, from + count - 8, 8);
  } else if (count >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + count - 4, from + count - 4, 4);
  } else {
    for (std::size_t i = 0; i < count; ++i) to[i] = from[i];
  }
}

// How many bytes at the start of `bytes` are ASCII, looked at eight at a time.
inline std::size_t AsciiPrefixLength(std::string_view bytes) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, sizeof word);
    if (const std::uint64_t high = word & kHighBits; high != 0) {
      return i + static_cast<std::size_t>(std::countr_zero(high)) / 8;  // little-endian
    }
  }
  while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
  return i;
}

// NextCodePoint for what it does not decode in place.
char32_t DecodeCodePoint(std::string_view utf8, std::size_t& pos);

// Decodes one code point at `pos` and advances it; an invalid sequence gives U+FFFD and
// advances one byte. ASCII and well-formed two- and three-byte forms, most of any text, are
// decoded in place.
[[gnu::always_inline]] inline char32_t NextCodePoint(std::string_view utf8, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  if (lead >= 0xC2 && lead <= 0xDF && pos + 1 < utf8.size() && (byte(pos + 1) & 0xC0) == 0x80) {
    const char32_t c = static_cast<char32_t>(lead & 0x1F) << 6 | (byte(pos + 1) & 0x3F);
    pos += 2;
    return c;
  }
  if (lead >= 0xE0 && lead <= 0xEF && pos + 2 < utf8.size() && (byte(pos + 1) & 0xC0) == 0x80 &&
      (byte(pos + 2) & 0xC0) == 0x80) {
    const char32_t c = static_cast<char32_t>(lead & 0x0F) << 12 |
                       static_cast<char32_t>(byte(pos + 1) & 0x3F) << 6 | (byte(pos + 2) & 0x3F);
    if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) {
      pos += 3;
      return c;
    }
  }
  return DecodeCodePoint(utf8, pos);
}

// True when `bytes` are UTF-8 as RFC 3629 defines it: no overlong form, no surrogate, nothing
// above U+10FFFF, no five- or six-byte form, no sequence cut short.
bool IsValidUtf8(std::string_view bytes);

// Appends `bytes` read as UTF-8 (RFC 3629), each byte that begins no valid sequence becoming
// U+FFFD.
void AppendCleanUtf8(std::string_view bytes, std::string& utf8);

enum class ByteOrder { kLittleEndian, kBigEndian };
std::string Utf16ToUtf8(std::string_view bytes, ByteOrder order);

// The code page an RTF font character set stands for; character sets that name no code page of
// their own (default, symbol, unknown) use the document's code page.
int CodepageForCharset(int charset, int documentCodepage);

// The iconv name of a Windows code page.
std::string IconvName(int codepage);

// A code page in which every byte is one character: decoded and encoded by tables. Bytes the
// code page leaves undefined decode to U+0080..U+00FF of the same value, so no byte is lost.
class SingleByteCodepage {
 public:
  std::array<char32_t, 256> toUnicode{};
  std::array<Utf8Char, 256> toUtf8{};  // toUnicode, already encoded
  // Encoding table for the Basic Multilingual Plane; 0 = not in this code page.
  std::vector<std::uint8_t> fromUnicode;

  char32_t Decode(std::uint8_t byte) const { return toUnicode[byte]; }
  // Appends `bytes` decoded as UTF-8; ASCII stretches are copied as they are.
  void DecodeTo(std::string_view bytes, std::string& utf8) const {
    while (!bytes.empty()) {
      const std::size_t ascii = AsciiPrefixLength(bytes);
      if (ascii > 0) utf8.append(bytes.data(), ascii);
      if (ascii == bytes.size()) return;
      AppendUtf8(utf8, toUtf8[static_cast<std::uint8_t>(bytes[ascii])]);
      bytes.remove_prefix(ascii + 1);
    }
  }
  // 0 when the code page does not hold the character (NUL is never asked for).
  std::uint8_t Encode(char32_t codePoint) const {
    return codePoint < fromUnicode.size() ? fromUnicode[codePoint] : 0;
  }
};

// The shared table of a single-byte code page, or nullptr when the code page is multi-byte or
// unknown to iconv. Tables are built once per process and never freed.
const SingleByteCodepage* FindSingleByteCodepage(int codepage);

// An open iconv conversion; closed on destruction. Not shared between threads.
class Iconv {
 public:
  Iconv(const std::string& to, const std::string& from);
  ~Iconv();
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool ok() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t handle() const { return handle_; }

  // Converts all of `in`; a byte sequence the source encoding rejects gives `invalid` (and
  // one byte is skipped). Returns false only when the conversion is not open.
  bool Convert(std::string_view in, std::string& out, std::string_view invalid);
  // Converts `in` wholly or not at all (used to ask whether a code page holds a character).
  bool ConvertExactly(std::string_view in, std::string& out);

 private:
  iconv_t handle_;
};

// Decodes text of any code page into UTF-8, keeping one iconv conversion per multi-byte code
// page. One per reader; not shared between threads.
class Decoder {
 public:
  // False when the code page is one iconv does not know: the bytes are read as Windows-1252.
  bool Decode(int codepage, std::string_view bytes, std::string& utf8);
  // True when the code page is known and decodes byte by byte.
  static bool IsSingleByte(int codepage) { return FindSingleByteCodepage(codepage) != nullptr; }

 private:
  std::map<int, std::unique_ptr<Iconv>> conversions_;
};

// Encodes characters into a code page, for the writer. One per writer.
class Encoder {
 public:
  // Appends the bytes of `codePoint` in `codepage`; false when the code page does not hold it.
  bool Encode(int codepage, char32_t codePoint, std::string& bytes);

 private:
  // Per code page: from UTF-8, and back to check that the character survives.
  std::map<int, std::pair<std::unique_ptr<Iconv>, std::unique_ptr<Iconv>>> conversions_;
};

// Windows-1252, extended so that its five undefined bytes stand for U+0081, U+008D, ...
const SingleByteCodepage& Windows1252();

}  // namespace richtext::encoding
