/*
 * Checks how raw file bytes become paragraphs of text. A table of bytes and locale codesets drives
 * the decoder: a byte order mark outranks the codeset, and in a UTF-8 locale unmarked bytes that
 * are not valid UTF-8 are read as Windows-1252. Further cases build documents from text already
 * decoded, and the last ones check the choice between RTF and plain text, which turns on how the
 * file begins.
 */
#include "richtext/plain_text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace richtext {
namespace {

struct DecodeCase {
  const char* name;
  std::string bytes;
  // Matters for bytes without a mark: E9 gives U+00E9 under ISO-8859-1, while F0 gives U+041F
  // under KOI8-R.
  const char* codeset;
  std::string text;  // paragraphs joined by '\n'
};

// Inputs holding NUL pass their length, as a literal alone would end at the first one, and a
// literal is split after \xFE where a following A or a would be taken into the hex escape. The
// surrogate pair is the bytes 3D D8 00 DE, read as D83D DE00: 10000 + 3D * 400 + 200 gives 1F600,
// all in hex.
const std::vector<DecodeCase> kDecodeCases = {
    {"empty input", "", "UTF-8", ""},
    {"utf16le mark",
     std::string("\xFF\xFE"
                 "A\0\xE9\0",
                 6),
     "UTF-8", "A\u00E9"},
    {"utf16be mark", std::string("\xFE\xFF\0A\0\xE9", 6), "UTF-8", "A\u00E9"},
    {"utf16le surrogate pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "UTF-8", "\U0001F600"},
    {"utf16le lone surrogate",
     std::string("\xFF\xFE\x3D\xD8"
                 "A\0",
                 6),
     "UTF-8",
     "\uFFFD"
     "A"},
    {"utf16le odd trailing byte",
     std::string("\xFF\xFE"
                 "A\0B",
                 5),
     "UTF-8", "A\uFFFD"},
    {"utf16le line ends",
     std::string("\xFF\xFE"
                 "a\0\r\0\n\0b\0\r\0c\0\n\0",
                 16),
     "UTF-8", "a\nb\nc\n"},
    {"utf16 mark beats the locale",
     std::string("\xFF\xFE"
                 "A\0",
                 4),
     "ISO-8859-1", "A"},
    {"utf8 mark",
     "\xEF\xBB\xBF"
     "caf\xC3\xA9",
     "ISO-8859-1", "caf\u00E9"},
    {"utf8 mark with a broken sequence",
     "\xEF\xBB\xBF"
     "a\xC3",
     "UTF-8", "a\uFFFD"},
    {"utf8 mark is not text", "\xEF\xBB\xBF", "UTF-8", ""},
    {"valid utf8 in a utf8 locale", "\xE6\x97\xA5\xE6\x9C\xAC", "UTF-8", "\u65E5\u672C"},
    {"locale name spelt utf8", "\xC3\xA9", "utf8", "\u00E9"},
    {"invalid utf8 falls back to 1252", "\xE9t\xE9 \x80", "UTF-8", "\u00E9t\u00E9 \u20AC"},
    {"1252 keeps its undefined bytes", "\x81\x8D\x8F\x90\x9D", "UTF-8",
     "\u0081\u008D\u008F\u0090\u009D"},
    {"latin1 locale", "\xE9", "ISO-8859-1", "\u00E9"},
    {"koi8 locale", "\xF0", "KOI8-R", "\u041F"},
    {"euc-jp locale", "\xA4\xA2", "EUC-JP", "\u3042"},
    {"bytes the locale rejects", "a\xA4", "EUC-JP", "a\uFFFD"},
    {"ascii locale reads 1252", "\xE9", "ANSI_X3.4-1968", "\u00E9"},
    {"crlf lf and cr each end a paragraph", "a\r\nb\nc\rd", "UTF-8", "a\nb\nc\nd"},
    {"lf then cr are two ends", "a\n\rb", "UTF-8", "a\n\nb"},
    {"trailing line end gives an empty paragraph", "a\r\n", "UTF-8", "a\n"},
    {"nul bytes are kept", std::string("a\0b", 3), "UTF-8", std::string("a\0b", 3)},
};

class DecodePlainTextTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodePlainTextTest, GivesTheText) {
  const DecodeCase& c = GetParam();
  const Document document = DecodePlainText(c.bytes, c.codeset);
  EXPECT_EQ(document.PlainText(), c.text);
  // Line ends survive only as paragraph breaks, and an empty paragraph has no runs rather than an
  // empty run: "a\r\n" gives two paragraphs, the second with none.
  for (const Paragraph& paragraph : document.paragraphs) {
    for (const richtext::Run& run : paragraph.runs) {
      EXPECT_EQ(run.text.find_first_of("\r\n"), std::string::npos);
      EXPECT_FALSE(run.text.empty());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, DecodePlainTextTest, testing::ValuesIn(kDecodeCases),
                         [](const auto& p) {
                           // gtest needs distinct names without blanks or punctuation, so two
                           // cases must not differ in punctuation alone. The cast keeps isalnum
                           // defined for negative char values.
                           std::string name;
                           for (const char ch : std::string(p.param.name)) {
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           }
                           return name;
                         });

// n line ends give n + 1 paragraphs, with \r\n counted once: two of them give three.
TEST(FromPlainText, CountsParagraphsByLineEnds) {
  EXPECT_EQ(Document::FromPlainText("").paragraphs.size(), 1u);
  EXPECT_EQ(Document::FromPlainText("\n").paragraphs.size(), 2u);
  EXPECT_EQ(Document::FromPlainText("\r\n\r\n").paragraphs.size(), 3u);
  EXPECT_TRUE(Document::FromPlainText("a\n").paragraphs[1].runs.empty());
}

TEST(FromPlainText, GivesEveryRunTheFormat) {
  CharFormat format;
  format.bold = true;
  const Document document = Document::FromPlainText("a\nb", format);
  ASSERT_EQ(document.paragraphs.size(), 2u);
  EXPECT_EQ(document.paragraphs[1].runs.at(0).format, format);
}

struct ReadDocumentCase {
  const char* name;
  std::string bytes;
  bool wasRtf;
  std::string text;
};

// Only a lower-case {\rtf at the very first byte counts, even with nothing after it; after a space
// or a mark the same braces are plain text.
const std::vector<ReadDocumentCase> kReadDocumentCases = {
    {"empty file", "", false, ""},
    {"rtf", "{\\rtf1 hello}", true, "hello"},
    {"rtf prefix only", "{\\rtf", true, ""},
    {"upper case is not rtf", "{\\RTF1 hi}", false, "{\\RTF1 hi}"},
    {"leading space is not rtf", " {\\rtf1 hi}", false, " {\\rtf1 hi}"},
    {"rtf after a utf8 mark is plain text", "\xEF\xBB\xBF{\\rtf1 x}", false, "{\\rtf1 x}"},
    {"plain text", "line one\r\nline two", false, "line one\nline two"},
};

TEST(ReadDocument, ChoosesRtfOrPlainText) {
  for (const ReadDocumentCase& c : kReadDocumentCases) {
    const LoadedDocument loaded = ReadDocument(c.bytes, "UTF-8");
    EXPECT_EQ(loaded.wasRtf, c.wasRtf) << c.name;
    EXPECT_EQ(loaded.document.PlainText(), c.text) << c.name;
    // Holds for the empty file too, which must still give a paragraph.
    EXPECT_FALSE(loaded.document.paragraphs.empty()) << c.name;
  }
}

}  // namespace
}  // namespace richtext
