// UTF-8 as RFC 3629 defines it, wherever the favourites reader meets it: text of code page
// 65001 in RTF (raw and as \'hh), and plain text with and without its byte-order mark. Every
// sequence is tried between other text and at the very end.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "richtext/encoding.h"
#include "richtext/plain_text.h"
#include "richtext/rtf_reader.h"

namespace richtext {
namespace {

const std::string R = "\uFFFD";  // one replacement character

struct Utf8Case {
  const char* name;
  std::string bytes;
  std::string text;  // what the bytes read as: each byte of an invalid sequence is one U+FFFD
};

std::string Replacements(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += R;
  return text;
}

const std::vector<Utf8Case> kCases = {
    {"one byte", "z", "z"},
    {"two bytes", "\xC3\xA9", "\u00E9"},
    {"three bytes", "\xE2\x82\xAC", "\u20AC"},
    {"four bytes", "\xF0\x9F\x98\x80", "\U0001F600"},
    {"lowest two-byte", "\xC2\x80", "\u0080"},
    {"highest two-byte", "\xDF\xBF", "\u07FF"},
    {"lowest three-byte", "\xE0\xA0\x80", "\u0800"},
    {"last before the surrogates", "\xED\x9F\xBF", "\uD7FF"},
    {"first after the surrogates", "\xEE\x80\x80", "\uE000"},
    {"replacement character itself", "\xEF\xBF\xBD", R},
    {"highest three-byte", "\xEF\xBF\xBF", "\uFFFF"},
    {"lowest four-byte", "\xF0\x90\x80\x80", "\U00010000"},
    {"highest code point", "\xF4\x8F\xBF\xBF", "\U0010FFFF"},
    {"overlong two-byte C0", "\xC0\xAF", Replacements(2)},
    {"overlong two-byte C1", "\xC1\xBF", Replacements(2)},
    {"overlong three-byte", "\xE0\x80\xAF", Replacements(3)},
    {"overlong three-byte highest", "\xE0\x9F\xBF", Replacements(3)},
    {"overlong four-byte", "\xF0\x80\x80\xAF", Replacements(4)},
    {"overlong four-byte highest", "\xF0\x8F\xBF\xBF", Replacements(4)},
    {"high surrogate", "\xED\xA0\x80", Replacements(3)},
    {"low surrogate", "\xED\xBF\xBF", Replacements(3)},
    {"surrogate pair encoded apart", "\xED\xA0\xBD\xED\xB8\x80", Replacements(6)},
    {"just above U+10FFFF", "\xF4\x90\x80\x80", Replacements(4)},
    {"lead F5", "\xF5\x80\x80\x80", Replacements(4)},
    {"lead F7 highest four-byte form", "\xF7\xBF\xBF\xBF", Replacements(4)},
    {"five-byte form", "\xFB\x9D\x9D\x9D\x9D", Replacements(5)},
    {"five-byte lowest", "\xF8\x88\x80\x80\x80", Replacements(5)},
    {"six-byte form", "\xFC\x84\x80\x80\x80\x80", Replacements(6)},
    {"six-byte highest", "\xFD\xBF\xBF\xBF\xBF\xBF", Replacements(6)},
    {"bytes FE and FF", "\xFE\xFF", Replacements(2)},
    {"lone continuation byte", "\x80", R},
    {"continuation bytes in a row", "\x80\xBF\x80", Replacements(3)},
    {"two-byte lead then text", "\xC3z", R + "z"},
    {"three-byte cut after two", "\xE2\x82z", Replacements(2) + "z"},
    {"four-byte cut after three", "\xF0\x9F\x98z", Replacements(3) + "z"},
    {"valid after invalid", "\xFF\xC3\xA9", R + "\u00E9"},
    {"truncated two-byte at the end", "\xC3", R},
    {"truncated three-byte at the end", "\xE2\x82", Replacements(2)},
    {"truncated four-byte at the end", "\xF0\x9F\x98", Replacements(3)},
};

std::size_t CountCharacters(std::string_view utf8) {
  std::size_t count = 0;
  for (unsigned char byte : utf8) count += (byte & 0xC0) != 0x80;
  return count;
}

bool IsValid(const Utf8Case& c) {
  return c.text.find(R) == std::string::npos || c.bytes == "\xEF\xBF\xBD";
}

std::string Hex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string escaped;
  for (unsigned char byte : bytes) {
    escaped += "\\'";
    escaped += digits[byte >> 4];
    escaped += digits[byte & 15];
  }
  return escaped;
}

// The sequence between other text, and at the end of the input.
struct Placement {
  const char* name;
  std::string before, after;
};
const Placement kPlacements[] = {{"between text", "A", "B"}, {"at the end", "A", ""}};

class Utf8DecodingTest : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8DecodingTest, RtfInCodePage65001) {
  const Utf8Case& c = GetParam();
  for (const Placement& at : kPlacements) {
    const std::string expected = at.before + c.text + at.after;
    const std::string raw = at.before + c.bytes + at.after;
    // The sequence as the file's own bytes, as \'hh escapes, and through the font's code page.
    const std::string files[] = {
        "{\\rtf1\\ansi\\ansicpg65001 " + raw + "}",
        "{\\rtf1\\ansi\\ansicpg65001 " + at.before + Hex(c.bytes) + at.after + "}",
        "{\\rtf1\\ansi{\\fonttbl{\\f0\\cpg65001 X;}}\\f0 " + raw + "}",
    };
    for (const std::string& file : files) {
      const std::string text = ReadRtf(file).PlainText();
      EXPECT_EQ(text, expected) << at.name << ": " << file;
      EXPECT_TRUE(encoding::IsValidUtf8(text)) << at.name << ": " << file;
    }
  }
}

TEST_P(Utf8DecodingTest, PlainTextWithItsByteOrderMark) {
  const Utf8Case& c = GetParam();
  for (const Placement& at : kPlacements) {
    const std::string bytes = "\xEF\xBB\xBF" + at.before + c.bytes + at.after;
    EXPECT_EQ(DecodePlainText(bytes, "ISO-8859-1").PlainText(), at.before + c.text + at.after)
        << at.name;
  }
}

// Without a mark, text that is not UTF-8 reads as Windows-1252 (every byte one character, none
// lost); what matters is that the validator tells the two apart as RFC 3629 does.
TEST_P(Utf8DecodingTest, PlainTextWithoutAMarkInAUtf8Locale) {
  const Utf8Case& c = GetParam();
  EXPECT_EQ(encoding::IsValidUtf8(c.bytes), IsValid(c));
  for (const Placement& at : kPlacements) {
    const std::string bytes = at.before + c.bytes + at.after;
    const std::string text = DecodePlainText(bytes, "UTF-8").PlainText();
    EXPECT_TRUE(encoding::IsValidUtf8(text)) << at.name;
    if (IsValid(c)) {
      EXPECT_EQ(text, at.before + c.text + at.after) << at.name;
    } else {
      EXPECT_EQ(CountCharacters(text), bytes.size()) << at.name;
      EXPECT_EQ(text.find(R), std::string::npos) << at.name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Utf8DecodingTest, testing::ValuesIn(kCases), [](const auto& p) {
  std::string name;
  for (const char* c = p.param.name; *c; ++c) name += std::isalnum(*c) ? *c : '_';
  return name;
});

// The file of the report: one sequence above U+10FFFF in a list once made the whole list vanish.
TEST(Utf8Decoding, AListWithOneBadSequenceKeepsEveryEntry) {
  std::string file = "{\\rtf1\\ansi\\ansicpg65001 ";
  for (int i = 0; i < 12; ++i) {
    file += "entry " + std::to_string(i) + "\\par http://127.0.0.1/" + std::to_string(i);
    if (i == 5) file += "\xF4\x90\x80\x80";
    file += "\\par ";
  }
  file += "}";
  const Document document = ReadRtf(file);
  ASSERT_EQ(document.paragraphs.size(), 25u);
  EXPECT_EQ(document.paragraphs[11].Text(), "http://127.0.0.1/5" + Replacements(4));
  EXPECT_EQ(document.paragraphs[23].Text(), "http://127.0.0.1/11");
}

}  // namespace
}  // namespace richtext
