/*
 * Converts text between UTF-8, UTF-16 and Windows code pages, and checks or repairs UTF-8. Code
 * pages take one of two paths: where every byte is one character, a table built through iconv once
 * and shared behind a mutex does the work; the others go through iconv conversions that each
 * Decoder or Encoder opens when first needed and keeps. RunIconv is the one loop around iconv, and
 * its callback decides whether a rejected byte is replaced or ends the conversion. Decoding puts
 * something in place of bytes it cannot read, while encoding refuses a character the code page
 * does not hold.
 */
#include "richtext/encoding.h"

#include <cerrno>
#include <mutex>
#include <set>

namespace richtext::encoding {

// `pos` must lie inside `s`. Each failure advances by one byte only, so that the bytes after a bad
// lead are looked at again and a valid character among them is not lost.
char32_t DecodeCodePoint(std::string_view s, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  std::size_t length = 0;
  char32_t c = 0;
  char32_t minimum = 0;
  // C0 and C1 could only begin overlong forms and F5 upwards only values above U+10FFFF, so they
  // fall to the last branch along with stray continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07, minimum = 0x10000;
  } else {
    ++pos;
    return kReplacement;
  }
  if (pos + length > s.size()) {
    ++pos;
    return kReplacement;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(pos + i);
    if ((next & 0xC0) != 0x80) {
      ++pos;
      return kReplacement;
    }
    c = (c << 6) | (next & 0x3F);
  }
  // Overlong forms are found by value: E0 80 80 gives 0, which is below the 0x800 that three bytes
  // are meant for.
  if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++pos;
    return kReplacement;
  }
  pos += length;
  return c;
}

bool IsValidUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    bytes.remove_prefix(AsciiPrefixLength(bytes));
    if (bytes.empty()) return true;
    std::size_t pos = 0;
    // U+FFFD may also stand in the text itself, as EF BF BD, and then pos is 3. Only a replacement
    // that advanced one byte marks an error.
    if (NextCodePoint(bytes, pos) == kReplacement && pos == 1) return false;
    bytes.remove_prefix(pos);
  }
  return true;
}

void AppendCleanUtf8(std::string_view bytes, std::string& utf8) {
  while (!bytes.empty()) {
    const std::size_t ascii = AsciiPrefixLength(bytes);
    utf8.append(bytes.data(), ascii);
    bytes.remove_prefix(ascii);
    if (bytes.empty()) return;
    std::size_t pos = 0;
    const char32_t c = NextCodePoint(bytes, pos);
    // E2 82 41 comes out as two U+FFFD and "A": the E2 lacks its third byte, and the 82 then
    // begins nothing.
    if (c == kReplacement && pos == 1) {
      AppendUtf8(utf8, kReplacement);
    } else {
      utf8.append(bytes.data(), pos);
    }
    bytes.remove_prefix(pos);
  }
}

std::string Utf16ToUtf8(std::string_view bytes, ByteOrder order) {
  std::string out;
  out.reserve(bytes.size());
  // Reads the two bytes at i and i + 1, so callers check that both exist.
  const auto unit = [&](std::size_t i) -> char32_t {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    return order == ByteOrder::kLittleEndian ? (second << 8) | first : (first << 8) | second;
  };
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    const char32_t c = unit(i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
      const char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. The extra step of 2 passes
        // over the low half. When no low half follows, only the high one is replaced and the next
        // unit is read on its own.
        AppendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    AppendUtf8(out, c);  // a lone surrogate becomes U+FFFD
  }
  if (i < bytes.size()) AppendUtf8(out, kReplacement);  // odd trailing byte
  return out;
}

int CodepageForCharset(int charset, int documentCodepage) {
  switch (charset) {
    case 77:
      return 10000;
    case 128:
      return 932;
    case 129:
      return 949;
    case 130:
      return 1361;
    case 134:
      return 936;
    case 136:
      return 950;
    case 161:
      return 1253;
    case 162:
      return 1254;
    case 163:
      return 1258;
    case 177:
      return 1255;
    case 178:
      return 1256;
    case 186:
      return 1257;
    case 204:
      return 1251;
    case 222:
      return 874;
    case 238:
      return 1250;
    case 254:
      return 437;
    case 255:
      return 850;
    default:
      return documentCodepage;  // 0 ANSI, 1 default, 2 symbol and the rest
  }
}

std::string IconvName(int codepage) {
  switch (codepage) {
    case 10000:
      return "MACINTOSH";
    case 20127:
      return "ASCII";
    case 20866:
      return "KOI8-R";
    case 21866:
      return "KOI8-U";
    case 20932:
    case 51932:
      return "EUC-JP";
    case 51949:
      return "EUC-KR";
    case 50220:
      return "ISO-2022-JP";
    case 54936:
      return "GB18030";
    case 65001:
      return "UTF-8";
    case 28605:
      return "ISO-8859-15";
    default:
      if (codepage >= 28591 && codepage <= 28599) {
        // 28592 becomes ISO-8859-2.
        return "ISO-8859-" + std::to_string(codepage - 28590);
      }
      // Any other number gets a name too, known to iconv or not; an unknown one shows only when
      // iconv_open fails and ok() is false.
      return "CP" + std::to_string(codepage);
  }
}

Iconv::Iconv(const std::string& to, const std::string& from)
    : handle_(iconv_open(to.c_str(), from.c_str())) {}

Iconv::~Iconv() {
  // A failed iconv_open leaves the value -1, which must not be passed to iconv_close.
  if (ok()) iconv_close(handle_);
}

namespace {

// Runs iconv over `in`, appending to `out`. On a rejected or truncated sequence, calls
// onInvalid(out, errno) (which returns false to give up) and skips one byte. Returns false when
// it gave up.
template <typename OnInvalid>
bool RunIconv(iconv_t handle, std::string_view in, std::string& out, OnInvalid onInvalid) {
  // Puts the conversion back in its initial state, since handles are reused and an earlier run may
  // have stopped midway. A character split between two calls is therefore not joined.
  iconv(handle, nullptr, nullptr, nullptr, nullptr);
  char* inPtr = const_cast<char*>(in.data());
  std::size_t inLeft = in.size();
  // `out` is kept larger than its contents while iconv writes into it; `used` marks where the real
  // output ends.
  std::size_t used = out.size();
  const auto makeRoom = [&] {
    if (out.size() - used < 64) out.resize(used * 2 + inLeft * 4 + 64);
  };
  while (inLeft > 0) {
    makeRoom();
    char* outPtr = out.data() + used;
    std::size_t outLeft = out.size() - used;
    const std::size_t result = iconv(handle, &inPtr, &inLeft, &outPtr, &outLeft);
    // Saved at once, before a resize or the callback can change errno.
    const int error = errno;
    used = out.size() - outLeft;
    if (result != static_cast<std::size_t>(-1)) continue;
    // Only the room ran out: iconv has advanced inPtr and inLeft past what it converted, so the
    // next round carries on from there.
    if (error == E2BIG) {
      out.resize(out.size() * 2 + 64);
      continue;
    }
    // The callback appends to `out`, so the spare room must be cut off first and `used` read again
    // afterwards.
    out.resize(used);
    if (!onInvalid(out, error)) return false;
    used = out.size();
    ++inPtr;
    --inLeft;
  }
  // Encodings with shift states, such as ISO-2022-JP, need closing bytes here, so that the output
  // stands on its own.
  while (true) {  // characters iconv still holds back, and the return to the initial state
    makeRoom();
    char* outPtr = out.data() + used;
    std::size_t outLeft = out.size() - used;
    const std::size_t result = iconv(handle, nullptr, nullptr, &outPtr, &outLeft);
    const int error = errno;
    used = out.size() - outLeft;
    if (result != static_cast<std::size_t>(-1) || error != E2BIG) break;
    out.resize(out.size() * 2 + 64);
  }
  out.resize(used);
  return true;
}

// Tries each of the 256 bytes alone. Gives nullptr when iconv does not know the code page, when a
// byte is only the start of a longer sequence, or when the lower half is not ASCII.
std::unique_ptr<SingleByteCodepage> BuildSingleByteCodepage(int codepage) {
  Iconv conversion("UTF-8", IconvName(codepage));
  if (!conversion.ok()) return nullptr;
  auto table = std::make_unique<SingleByteCodepage>();
  table->fromUnicode.assign(0x10000, 0);
  for (int value = 0; value < 256; ++value) {
    const char byte = static_cast<char>(value);
    std::string utf8;
    bool multiByte = false;
    const bool converted = RunIconv(conversion.handle(), std::string_view(&byte, 1), utf8,
                                    [&](std::string&, int error) {
                                      // EINVAL is iconv's sign for input cut short, so this byte
                                      // leads a longer sequence. Other errors mean that the byte
                                      // is undefined.
                                      multiByte = error == EINVAL;
                                      return false;
                                    });
    if (multiByte) return nullptr;
    // The value kept if the byte does not convert: itself from 0x80 up, while below that U+FFFD
    // makes the ASCII check fail.
    char32_t c = value >= 0x80 ? static_cast<char32_t>(value) : kReplacement;
    if (converted && !utf8.empty()) {
      std::size_t pos = 0;
      c = NextCodePoint(utf8, pos);
      if (pos != utf8.size()) return nullptr;  // one byte gave several characters
    }
    if (value < 0x80 && c != static_cast<char32_t>(value)) return nullptr;  // not ASCII-based
    table->toUnicode[value] = c;
    table->toUtf8[value] = EncodeUtf8(c);
  }
  // Runs downwards so that, where two bytes decode to the same character, the lower one is written
  // last and is used for encoding.
  for (int value = 255; value >= 0x80; --value) {
    const char32_t c = table->toUnicode[value];
    if (c < 0x10000 && c >= 0x80) table->fromUnicode[c] = static_cast<std::uint8_t>(value);
  }
  // Starts at 1 because 0 in this table means "not held".
  for (int value = 1; value < 0x80; ++value) {
    table->fromUnicode[value] = static_cast<std::uint8_t>(value);
  }
  return table;
}

}  // namespace

bool Iconv::Convert(std::string_view in, std::string& out, std::string_view invalid) {
  if (!ok()) return false;
  // The result needs no look, as this callback never gives up.
  RunIconv(handle_, in, out, [&](std::string& text, int) {
    text += invalid;
    return true;
  });
  return true;
}

bool Iconv::ConvertExactly(std::string_view in, std::string& out) {
  if (!ok()) return false;
  const std::size_t before = out.size();
  if (!RunIconv(handle_, in, out, [](std::string&, int) { return false; })) {
    // Takes back what was converted before the rejected byte, so that a failure leaves `out` as it
    // was.
    out.resize(before);
    return false;
  }
  return true;
}

const SingleByteCodepage* FindSingleByteCodepage(int codepage) {
  static std::mutex mutex;
  static std::map<int, std::unique_ptr<SingleByteCodepage>> tables;
  const std::lock_guard lock(mutex);
  auto found = tables.find(codepage);
  if (found == tables.end()) {
    // A nullptr is stored as well, so a multi-byte or unknown code page is tried only once. The
    // lock is held while building, which keeps two threads from building the same table.
    found = tables.emplace(codepage, BuildSingleByteCodepage(codepage)).first;
  }
  return found->second.get();
}

const SingleByteCodepage& Windows1252() {
  // Keeping the pointer spares later calls the lock and the lookup.
  static const SingleByteCodepage* const table = FindSingleByteCodepage(1252);
  return *table;
}

namespace {

constexpr int kUtf8Codepage = 65001;

}  // namespace

bool Decoder::Decode(int codepage, std::string_view bytes, std::string& utf8) {
  // glibc's UTF-8 decoder lets five-byte forms and values above U+10FFFF through, which the
  // text buffer showing the list would refuse whole.
  if (codepage == kUtf8Codepage) {
    AppendCleanUtf8(bytes, utf8);
    return true;
  }
  if (const SingleByteCodepage* table = FindSingleByteCodepage(codepage)) {
    table->DecodeTo(bytes, utf8);
    return true;
  }
  auto& conversion = conversions_[codepage];
  // A conversion that failed to open stays in the map too; Convert then returns false each time
  // and the bytes go through Windows-1252 below.
  if (!conversion) conversion = std::make_unique<Iconv>("UTF-8", IconvName(codepage));
  if (conversion->Convert(bytes, utf8, "\xEF\xBF\xBD")) return true;
  Windows1252().DecodeTo(bytes, utf8);
  return false;
}

bool Encoder::Encode(int codepage, char32_t codePoint, std::string& bytes) {
  // The table answers 0 for what it does not hold. `bytes` is added to only on success, here and
  // below.
  if (const SingleByteCodepage* table = FindSingleByteCodepage(codepage)) {
    const std::uint8_t byte = table->Encode(codePoint);
    if (byte == 0) return false;
    bytes += static_cast<char>(byte);
    return true;
  }
  auto& conversions = conversions_[codepage];
  if (!conversions.first) {
    conversions.first = std::make_unique<Iconv>(IconvName(codepage), "UTF-8");
    conversions.second = std::make_unique<Iconv>("UTF-8", IconvName(codepage));
  }
  std::string utf8;
  AppendUtf8(utf8, codePoint);
  std::string encoded;
  // Also false when iconv does not know the code page, since ConvertExactly refuses a conversion
  // that is not open.
  if (!conversions.first->ConvertExactly(utf8, encoded)) return false;
  // Some code pages map a character one way only (CP932 writes U+2014 as a byte pair that
  // reads back as U+2015): such a character is not one the code page holds.
  std::string decoded;
  if (!conversions.second->ConvertExactly(encoded, decoded) || decoded != utf8) return false;
  bytes += encoded;
  return true;
}

}  // namespace richtext::encoding
