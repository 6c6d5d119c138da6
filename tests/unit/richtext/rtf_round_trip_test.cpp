#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"

namespace richtext {
namespace {

// Texts that have broken RTF writers: specials, spacing, characters outside every code page
// and outside the Basic Multilingual Plane, control characters, text that looks like RTF.
const std::vector<std::string> kHardTexts = {
    "plain",
    "\\ { } \\\\ {\\rtf1}",
    " leading and trailing ",
    "two  spaces",
    "123 digits right after a word",
    "tab\there",
    "line\u2028break",
    "\x01\x1f\x7f control",
    std::string("nul\0inside", 10),
    "\u00E9\u00FC\u00DF \u20AC \u0081",
    "\u041F\u0440\u0438\u0432\u0435\u0442",
    "\u65E5\u672C\u8A9E\u3042",
    "\U0001F600 \U0001F4A9 \U00010000 \U0010FFFF",
    "\uFFFD \uFEFF \u00A0\u00AD\u2011",
    "\u2014\u2015\uFF5E\u301C dashes and waves some code pages map one way only",
    "semicolon; question? after \u20AC? unicode",
    "\\par not a paragraph \\u8364?",
    "\r\n carriage returns and line feeds kept",
};

// Starts from a default CharFormat, so an entry of Formats() names only the fields that differ
// from it.
template <typename Change>
CharFormat With(Change change) {
  CharFormat format;
  change(format);
  return format;
}

// No two of these formats are equal. The side-by-side test needs that, since neighbouring runs of
// equal format would be merged on reading and the documents would differ.
std::vector<CharFormat> Formats() {
  return {
      CharFormat{},
      With([](CharFormat& f) { f.bold = f.italic = true; }),
      With([](CharFormat& f) {
        f.sizeHalfPoints = 40;
        f.underline = f.strike = f.protect = true;
      }),
      With([](CharFormat& f) {
        f.fontName = "MS Gothic";
        f.charset = 128;
        f.color = Color{1, 2, 3};
      }),
      With([](CharFormat& f) {
        // ';' ends an entry of the font table and braces and backslashes are RTF's own, so a name
        // holding them survives only if it is escaped.
        f.fontName = "Cyrillic; {odd} \\name";
        f.charset = 204;
        f.color = Color{255, 255, 255};
      }),
      With([](CharFormat& f) {
        // The Japanese letters are in the charset's code page 932 but the euro sign is not, so
        // this one name cannot be written in hex bytes alone.
        f.fontName = "\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF \u20AC";
        f.charset = 128;
      }),
      With([](CharFormat& f) {
        f.fontName = "";
        f.charset = 2;
        f.color = Color{0, 0, 0};  // black, not automatic
      }),
  };
}

Document ReadBack(const Document& document) {
  return ReadRtf(WriteRtf(document));
}

TEST(RtfRoundTrip, KeepsEveryHardTextInEveryFormat) {
  for (const CharFormat& format : Formats()) {
    for (const std::string& text : kHardTexts) {
      Document document;
      // A new Document already holds one empty paragraph, which is why paragraphs[0] can be used
      // without adding one.
      document.paragraphs[0].runs.push_back(richtext::Run{text, format});
      EXPECT_EQ(ReadBack(document), document) << "text: " << text << " font: " << format.fontName;
    }
  }
}

// Plain ASCII is copied many bytes at a time: a character needing an escape must be seen
// wherever it falls in a long text.
TEST(RtfRoundTrip, EscapesACharacterAtEveryOffsetOfALongText) {
  for (const std::string special :
       {"\\", "{", "}", ";", "\t", "\x7F", "\x01", "\u00E9", "\u3042"}) {
    for (std::size_t offset = 0; offset < 40; ++offset) {
      Document document;
      // The twenty letters behind the special character make sure that copying is taken up again
      // after the escape and nothing is lost there.
      const std::string text = std::string(offset, 'x') + special + std::string(20, 'y');
      document.paragraphs[0].runs.push_back(richtext::Run{text, CharFormat{}});
      EXPECT_EQ(ReadBack(document), document) << "offset " << offset << " of " << special;
    }
  }
}

TEST(RtfRoundTrip, KeepsRunsOfDifferentFormatsSideBySide) {
  const std::vector<CharFormat> formats = Formats();
  Document document;
  // Seven formats in ordered pairs give 42 paragraphs, after the empty one the Document starts
  // with. All of them share one font table and one colour table.
  for (std::size_t i = 0; i < formats.size(); ++i) {
    for (std::size_t j = 0; j < formats.size(); ++j) {
      if (i == j) continue;
      Paragraph& paragraph = document.paragraphs.emplace_back();
      paragraph.runs.push_back(richtext::Run{kHardTexts[i % kHardTexts.size()], formats[i]});
      paragraph.runs.push_back(richtext::Run{kHardTexts[j % kHardTexts.size()], formats[j]});
      // Going back to the first format shows that the writer undoes what the middle run switched
      // on.
      paragraph.runs.push_back(richtext::Run{"back", formats[i]});
    }
  }
  EXPECT_EQ(ReadBack(document), document);
}

TEST(RtfRoundTrip, KeepsTheParagraphList) {
  // Only the count and place of empty paragraphs tell most of these lists apart, so a \par too
  // many or too few at either end is noticed.
  const std::vector<std::vector<std::string>> lists = {
      {""},
      {"", ""},
      {"a", ""},
      {"", "a"},
      {"a", "", "", "b"},
      {"", "", ""},
      {"01/02/2024: Title", "https://example.com/"},
  };
  for (const auto& list : lists) {
    Document document;
    // Drops the paragraph a new Document starts with; otherwise each list would have one more at
    // its front.
    document.paragraphs.clear();
    for (const std::string& text : list) {
      Paragraph& paragraph = document.paragraphs.emplace_back();
      // An empty paragraph holds no run. A run with empty text would not come back, and the
      // comparison would fail.
      if (!text.empty()) paragraph.runs.push_back(richtext::Run{text, CharFormat{}});
    }
    EXPECT_EQ(ReadBack(document), document) << list.size() << " paragraphs";
  }
}

TEST(RtfRoundTrip, NormalisesRunsTheReaderCannotTellApart) {
  Document document;
  document.paragraphs[0].runs = {richtext::Run{"a", {}}, richtext::Run{"", {}},
                                 richtext::Run{"b", {}}};
  Document expected = document;
  // Normalize drops the empty run and joins its equal neighbours into "ab", which is the form the
  // reader gives.
  expected.Normalize();
  EXPECT_EQ(expected.paragraphs[0].runs.size(), 1u);
  EXPECT_EQ(ReadBack(document), expected);
}

TEST(RtfWriter, IsDeterministic) {
  Document document;
  for (const CharFormat& format : Formats())
    document.paragraphs[0].runs.push_back(richtext::Run{"x\u00E9", format});
  // Compares the bytes, so the order of fonts and colours in the tables may depend on nothing but
  // the document.
  EXPECT_EQ(WriteRtf(document), WriteRtf(document));
}

TEST(RtfWriter, WritesHexWhereTheFontCodePageHoldsTheCharacterElseUnicode) {
  Document document;
  document.paragraphs[0].runs.push_back(richtext::Run{"\u00E9\u20AC\u3042", CharFormat{}});
  const std::string rtf = WriteRtf(document);
  EXPECT_NE(rtf.find("\\'e9\\'80\\u12354\\'3f"), std::string::npos) << rtf;

  CharFormat japanese;
  japanese.charset = 128;
  document.paragraphs[0].runs = {richtext::Run{"\u3042", japanese}};
  EXPECT_NE(WriteRtf(document).find("\\'82\\'a0"), std::string::npos);
}

// A blank after \u9749? is lost by readers that take it for the end of the '?'; a fallback
// written as a hex byte cannot be taken so.
TEST(RtfWriter, WritesTheUnicodeFallbackAsAHexByte) {
  Document document;
  document.paragraphs[0].runs.push_back(richtext::Run{"\u2615 tea \U0001F600!", CharFormat{}});
  const std::string rtf = WriteRtf(document);
  // U+1F600 is written as its surrogates D83D and DE00. Both are above 32767, so they appear as
  // negative numbers: 55357 - 65536 is -10179 and 56832 - 65536 is -8704.
  EXPECT_NE(rtf.find("\\u9749\\'3f tea \\u-10179\\'3f\\u-8704\\'3f!"), std::string::npos) << rtf;
  EXPECT_EQ(rtf.find('?'), std::string::npos) << rtf;
}

// Complex-script text (Hebrew, Arabic) takes its size from \afs under \rtlch, which comes
// with every \fs.
TEST(RtfWriter, WritesTheComplexScriptSizeWithTheSize) {
  CharFormat large;
  large.sizeHalfPoints = 40;
  Document document;
  document.paragraphs[0].runs = {richtext::Run{"\u05E9\u05DC\u05D5\u05DD", CharFormat{}},
                                 richtext::Run{"big", large}};
  const std::string rtf = WriteRtf(document);
  // 16 half-points is the size of a default CharFormat, not the 24 the reader assumes for a file
  // without \fs, so it has to be written out.
  EXPECT_NE(rtf.find("\\rtlch\\afs16\\ltrch\\fs16"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\rtlch\\afs40\\ltrch\\fs40"), std::string::npos) << rtf;
}

TEST(RtfWriter, WritesNParagraphsWithNMinusOnePar) {
  // The line end at the end of the text opens a third, empty paragraph, hence two \par.
  Document document = Document::FromPlainText("a\nb\n");
  const std::string rtf = WriteRtf(document);
  std::size_t count = 0;
  for (std::size_t at = rtf.find("\\par"); at != std::string::npos;
       at = rtf.find("\\par", at + 1)) {
    // The search for "\par" also finds "\pard", which resets a paragraph and ends none, so those
    // hits are left out.
    if (rtf.compare(at, 5, "\\pard") != 0) ++count;
  }
  EXPECT_EQ(count, 2u);
}

}  // namespace
}  // namespace richtext
