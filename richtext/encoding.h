// Character encodings used by the reader, the writer and the plain-text decoder: UTF-8 and
// UTF-16 helpers, and Windows code pages through iconv.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iconv.h>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace richtext::encoding {

inline constexpr char32_t kReplacement = 0xFFFD;

inline void AppendUtf8(std::string& out, char32_t c) {
  if (c >= 0xD800 && c <= 0xDFFF) c = kReplacement;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x110000) {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    AppendUtf8(out, kReplacement);
  }
}


// Decodes one code point at `pos` and advances it; an invalid sequence gives U+FFFD and
// advances one byte.
char32_t NextCodePoint(std::string_view utf8, std::size_t& pos);

bool IsValidUtf8(std::string_view bytes);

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
  // Encoding table for the Basic Multilingual Plane; 0 = not in this code page.
  std::vector<std::uint8_t> fromUnicode;

  char32_t Decode(std::uint8_t byte) const { return toUnicode[byte]; }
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
  void Decode(int codepage, std::string_view bytes, std::string& utf8);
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
