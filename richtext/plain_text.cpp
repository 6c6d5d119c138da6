/*
 * Turns a file's bytes into a Document: ReadDocument hands RTF to its reader and the rest to
 * DecodePlainText, which picks a decoder by byte-order mark or locale. Each path there ends in
 * UTF-8 for Document::FromPlainText.
 */
#include "richtext/plain_text.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "richtext/encoding.h"
#include "richtext/rtf_reader.h"

namespace richtext {
namespace {

// Makes spellings comparable: "utf-8" and "UTF_8" both become UTF8, and ANSI_X3.4-1968 becomes
// ANSIX3.41968.
std::string Normalized(std::string_view codeset) {
  std::string name;
  for (const char c : codeset) {
    if (c != '-' && c != '_')
      name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return name;
}

bool IsUtf8Codeset(std::string_view codeset) {
  return Normalized(codeset) == "UTF8";
}

bool IsAsciiCodeset(std::string_view codeset) {
  const std::string name = Normalized(codeset);
  return name.empty() || name == "ANSIX3.41968" || name == "ASCII" || name == "USASCII" ||
         name == "646";
}

std::string Windows1252ToUtf8(std::string_view bytes) {
  const encoding::SingleByteCodepage& table = encoding::Windows1252();
  std::string utf8;
  // Only a first guess at the size; the string grows if many bytes need two or three.
  utf8.reserve(bytes.size() + bytes.size() / 2);
  table.DecodeTo(bytes, utf8);
  return utf8;
}

std::string FromLocale(std::string_view bytes, std::string_view codeset) {
  if (IsUtf8Codeset(codeset)) {
    // Decided for the whole input: one invalid byte makes all of it Windows-1252, so a C3 A9
    // elsewhere in it reads as two characters, not as é.
    return encoding::IsValidUtf8(bytes) ? std::string(bytes) : Windows1252ToUtf8(bytes);
  }
  if (IsAsciiCodeset(codeset)) return Windows1252ToUtf8(bytes);
  encoding::Iconv conversion("UTF-8", std::string(codeset));
  std::string utf8;
  // On failure whatever reached utf8 is dropped and the original bytes are decoded afresh.
  if (!conversion.Convert(bytes, utf8, "\xEF\xBF\xBD")) return Windows1252ToUtf8(bytes);
  return utf8;
}

// UTF-8 marked with a byte-order mark: bytes that are not UTF-8 become U+FFFD.
std::string CleanUtf8(std::string_view bytes) {
  std::string utf8;
  utf8.reserve(bytes.size());
  encoding::AppendCleanUtf8(bytes, utf8);
  return utf8;
}

}  // namespace

Document DecodePlainText(std::string_view bytes, std::string_view localeCodeset) {
  std::string utf8;
  // Each branch cuts off its mark, which would otherwise enter the text as U+FEFF.
  if (bytes.starts_with("\xFF\xFE")) {
    utf8 = encoding::Utf16ToUtf8(bytes.substr(2), encoding::ByteOrder::kLittleEndian);
  } else if (bytes.starts_with("\xFE\xFF")) {
    utf8 = encoding::Utf16ToUtf8(bytes.substr(2), encoding::ByteOrder::kBigEndian);
  } else if (bytes.starts_with("\xEF\xBB\xBF")) {
    utf8 = CleanUtf8(bytes.substr(3));
  } else {
    utf8 = FromLocale(bytes, localeCodeset);
  }
  return Document::FromPlainText(utf8);
}

LoadedDocument ReadDocument(std::string_view bytes, std::string_view localeCodeset) {
  if (LooksLikeRtf(bytes)) return {ReadRtf(bytes), true};
  return {DecodePlainText(bytes, localeCodeset), false};
}

}  // namespace richtext
