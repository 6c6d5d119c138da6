// Every character comes back through a write and a read under every font character set the
// writer can name, wherever it writes text: in the body, in a field's instruction and result,
// in a font's name. Some code pages read an ASCII byte as another character (Johab reads 0x5C
// as U+20A9 WON SIGN), so a character written as its ASCII byte, or as \\, may change.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "richtext/encoding.h"
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"

namespace richtext {
namespace {

struct CharacterSet {
  const char* name;
  int charset;  // as \fcharset numbers it
};

const std::vector<CharacterSet> kCharacterSets = {
    {"ANSI (Windows-1252)", 0}, {"default", 1},           {"symbol", 2},
    {"Mac Roman", 77},          {"Shift_JIS (932)", 128}, {"Korean (949)", 129},
    {"Johab (1361)", 130},      {"GBK (936)", 134},       {"Big5 (950)", 136},
    {"Greek (1253)", 161},      {"Turkish (1254)", 162},  {"Vietnamese (1258)", 163},
    {"Hebrew (1255)", 177},     {"Arabic (1256)", 178},   {"Baltic (1257)", 186},
    {"Cyrillic (1251)", 204},   {"Thai (874)", 222},      {"Central European (1250)", 238},
    {"OEM (437)", 254},         {"OEM (850)", 255},
};

// Every ASCII character, and characters some of the code pages hold, some at an ASCII byte
// (won, yen, overline) and some in no code page at all.
std::vector<std::string> Characters() {
  std::vector<std::string> characters;
  for (char32_t c = 0; c < 0x80; ++c) {
    std::string utf8;
    encoding::AppendUtf8(utf8, c);
    characters.push_back(utf8);
  }
  for (const char* other :
       {"\u00E9", "\u20AC", "\u20A9", "\u00A5", "\u203E", "\uFF3C", "\u3042", "\u4E2D", "\uD55C",
        "\u0416", "\u05D0", "\u0E01", "\uFFFD", "\U0001F600"})
    characters.push_back(other);
  return characters;
}

std::string Describe(const std::string& character) {
  std::size_t pos = 0;
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X",
                static_cast<unsigned>(encoding::NextCodePoint(character, pos)));
  return code;
}

CharFormat FontOf(const CharacterSet& set, std::string name = "Font") {
  CharFormat format;
  format.fontName = name;
  format.charset = set.charset;
  return format;
}

// Where a character is put: each a document holding it once at the start of a text and once
// after plain ASCII, which the writer copies many bytes at a time.
struct Place {
  const char* name;
  Document (*make)(const CharacterSet& set, const std::string& c);
};

const std::vector<Place> kPlaces = {
    {"body text",
     [](const CharacterSet& set, const std::string& c) {
       Document document;
       document.paragraphs[0].runs.push_back(richtext::Run{c + "text" + c, FontOf(set)});
       return document;
     }},
    // The instruction is written in the font of the text before the field.
    {"field instruction",
     [](const CharacterSet& set, const std::string& c) {
       Document document;
       document.fields.push_back(Field{c + "HYPERLINK \"a" + c + "\" \\l " + c});
       document.paragraphs[0].runs.push_back(richtext::Run{"see ", FontOf(set)});
       document.paragraphs[0].runs.push_back(richtext::Run{"link", FontOf(set), 1});
       return document;
     }},
    {"field result",
     [](const CharacterSet& set, const std::string& c) {
       Document document;
       document.fields.push_back(Field{"HYPERLINK \"a\""});
       document.paragraphs[0].runs.push_back(richtext::Run{"see ", FontOf(set)});
       document.paragraphs[0].runs.push_back(richtext::Run{c + "link" + c, FontOf(set), 1});
       return document;
     }},
    {"font name",
     [](const CharacterSet& set, const std::string& c) {
       Document document;
       document.paragraphs[0].runs.push_back(richtext::Run{"text", FontOf(set, c + "Font" + c)});
       return document;
     }},
};

TEST(RtfCodePageRoundTrip, KeepsEveryCharacterUnderEveryCharacterSetEverywhere) {
  const std::vector<std::string> characters = Characters();
  for (const CharacterSet& set : kCharacterSets) {
    for (const Place& place : kPlaces) {
      for (const std::string& c : characters) {
        const Document document = place.make(set, c);
        const std::string rtf = WriteRtf(document);
        EXPECT_EQ(ReadRtf(rtf), document)
            << Describe(c) << " in the " << place.name << " under " << set.name << ": " << rtf;
      }
    }
  }
}

// ASCII under a code page that reads it as ASCII is written as it is, as other editors
// expect; only the characters the code page reads otherwise are written as \uN.
TEST(RtfCodePageRoundTrip, WritesAsciiAsItIsWhereTheCodePageKeepsIt) {
  for (const CharacterSet& set : kCharacterSets) {
    Document document;
    document.paragraphs[0].runs.push_back(richtext::Run{"plain ASCII {}", FontOf(set)});
    EXPECT_NE(WriteRtf(document).find("plain ASCII \\{\\}"), std::string::npos) << set.name;
  }
  Document johab;
  johab.paragraphs[0].runs.push_back(richtext::Run{"C:\\dir", FontOf({"Johab", 130})});
  EXPECT_NE(WriteRtf(johab).find(" C:\\u92\\'3fdir"), std::string::npos) << WriteRtf(johab);
}

// A list text is kept as the RTF it came in, whatever its font's code page.
TEST(RtfCodePageRoundTrip, KeepsListTextsUnderEveryCharacterSet) {
  for (const CharacterSet& set : kCharacterSets) {
    const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset" +
                            std::to_string(set.charset) +
                            " Other;}}\\pard{\\listtext\\f1 \\\\ \\{\\} \\'5c\\'81\\'40 "
                            "\\u8361? ~\\tab}\\f1 item\\par}";
    const Document document = ReadRtf(rtf);
    ASSERT_FALSE(document.paragraphs[0].Format().listText.empty()) << set.name;
    EXPECT_EQ(ReadRtf(WriteRtf(document)), document) << set.name << ": " << WriteRtf(document);
  }
}

}  // namespace
}  // namespace richtext
