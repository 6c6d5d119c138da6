#include "richtext/rtf_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace richtext {
namespace {

// A file with a font table (Arial, a Cyrillic and a Japanese font) and a colour table (red),
// around `body`.
std::string Rtf(std::string_view body) {
  // \deff0 makes Arial the font of text that names none. Charset 204 leads to code page 1251 and
  // 128 to 932, which the \f1 and \f2 cases decode through. The empty first entry of the colour
  // table is the automatic colour, so \cf1 is red. Cases also count on \f7 and \cf9 being in
  // neither table, so an entry added here can change what they test.
  return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}"
         "{\\f1\\fnil\\fcharset204 Cyr;}{\\f2\\fnil\\fcharset128 Gothic;}}"
         "{\\colortbl;\\red255\\green0\\blue0;}" +
         std::string(body) + "}";
}

// One whole file and the text it must show.
struct TextCase {
  // Becomes the test's name through the generator below, so two names may not differ only in
  // characters that it turns into '_'.
  const char* name;
  // The full file rather than a body, because some cases bring their own header, end too early or
  // go on after the outer group.
  std::string rtf;
  std::string text;  // paragraphs joined by '\n'
};

const std::vector<TextCase> kTextCases = {
    {"plain words", Rtf("hello world"), "hello world"},
    {"delimiter space is eaten", Rtf("\\b hi\\b0  there"), "hi there"},
    {"par ends a paragraph", Rtf("a\\par b"), "a\nb"},
    {"trailing par gives an empty last paragraph", Rtf("a\\par"), "a\n"},
    {"sect page and row end paragraphs", Rtf("a\\sect b\\page c\\row d"), "a\nb\nc\nd"},
    {"backslash before a line end is a par", Rtf("a\\\nb"), "a\nb"},
    {"line ends in the file are not text", Rtf("a\r\nb\rc\nd"), "abcd"},
    {"escaped specials", Rtf("\\{\\}\\\\"), "{}\\"},
    {"line tab and cell", Rtf("a\\line b\\tab c\\cell d"), "a\u2028b\tc\td"},
    {"spaces and hyphens", Rtf("a\\~b\\-c\\_d"), "a\u00A0b\u00ADc\u2011d"},
    {"quotes", Rtf("\\lquote\\rquote\\ldblquote\\rdblquote"), "\u2018\u2019\u201C\u201D"},
    {"dashes and bullet", Rtf("\\emdash\\endash\\bullet"), "\u2014\u2013\u2022"},
    {"hex through the document code page", Rtf("caf\\'e9 \\'80"), "caf\u00E9 \u20AC"},
    {"8-bit text through the document code page", Rtf("caf\xE9"), "caf\u00E9"},
    {"hex through the font charset", Rtf("\\f1 \\'cf\\'f0\\'e8"), "\u041F\u0440\u0438"},
    {"double-byte code page", Rtf("\\f2 \\'82\\'a0\\'82\\'a2"), "\u3042\u3044"},
    {"double-byte raw text", Rtf("\\f2 \x82\xa0"), "\u3042"},
    {"ansicpg without font table", "{\\rtf1\\ansi\\ansicpg1251 \\'cf}", "\u041F"},
    {"font cpg beats its charset", "{\\rtf1{\\fonttbl{\\f0\\fcharset0\\cpg1251 X;}}\\f0 \\'cf}",
     "\u041F"},
    {"unknown code page reads as 1252", "{\\rtf1\\ansicpg99999 \\'e9}", "\u00E9"},
    {"unicode with fallback skipped", Rtf("\\u8364?x"), "\u20ACx"},
    {"negative unicode", Rtf("\\u-1279?"), "\uFB01"},
    {"surrogate pair", Rtf("\\u-10179?\\u-8694?"), "\U0001F60A"},
    {"lone high surrogate", Rtf("\\u-10179?x"), "\uFFFDx"},
    {"lone low surrogate", Rtf("\\u-8694?x"), "\uFFFDx"},
    {"uc0 skips nothing", Rtf("\\uc0\\u233 x"), "\u00E9x"},
    {"uc2 skips two", Rtf("\\uc2\\u233 xyz"), "\u00E9z"},
    {"uc scoped by group", Rtf("\\uc2{\\uc1\\u233 xy}\\u233 xyz"), "\u00E9y\u00E9z"},
    {"skip counts hex as one", Rtf("\\u233\\'e9z"), "\u00E9z"},
    {"skip counts a control word as one", Rtf("\\uc2\\u233\\par z!"), "\u00E9!"},
    {"brace ends the skip", Rtf("\\uc3\\u233 {b}c"), "\u00E9bc"},
    {"font table not shown", Rtf(""), ""},
    {"stylesheet and info skipped", Rtf("{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}}x"), "x"},
    {"star destination skipped", Rtf("{\\*\\unknownthing hidden}shown"), "shown"},
    {"unknown group without star is text", Rtf("{\\unknownthing shown}"), "shown"},
    {"pict stands as one character", Rtf("{\\pict\\pngblip 89504e47}x"), "\xEF\xBF\xBCx"},
    {"header and footer skipped", Rtf("{\\header h}{\\footer f}x"), "x"},
    {"bin data never lexed", Rtf("a{\\*\\blob\\bin3 }}x}b"), "ab"},
    {"bin data in text skipped", Rtf("a\\bin2 {}b"), "ab"},
    {"field shows its result",
     Rtf("{\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt link}}"), "link"},
    {"upr reads its unicode part", Rtf("{\\upr{ansi}{\\*\\ud{uni}}}"), "uni"},
    {"text after the outer group ignored", Rtf("a") + "trailing{\\rtf1 b}", "a"},
    {"truncated group read to the end", "{\\rtf1 abc{\\b def", "abcdef"},
    {"nul bytes ignored", std::string("{\\rtf1 a\0b}", 11), "ab"},
    {"broken hex escape dropped", Rtf("a\\'zb"), "azb"},
    {"raw tab kept", Rtf("a\tb"), "a\tb"},
};

// Holds no state of its own; it only carries the case, so every row of the table runs and fails as
// a test by itself.
class ReadRtfTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(ReadRtfTextTest, GivesTheText) {
  EXPECT_EQ(ReadRtf(GetParam().rtf).PlainText(), GetParam().text);
}

// GoogleTest takes only letters, digits and '_' in the name of a parameterised case and needs each
// name to be unique. "uc0 skips nothing" becomes "uc0_skips_nothing".
INSTANTIATE_TEST_SUITE_P(Table, ReadRtfTextTest, testing::ValuesIn(kTextCases), [](const auto& p) {
  std::string name;
  for (const char ch : std::string(p.param.name)) {
    name += (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ? ch : '_';
  }
  return name;
});

// Text is scanned many bytes at a time: a special byte must stop it wherever it falls.
TEST(ReadRtf, SeesEverySpecialByteAtEveryOffset) {
  // `text` is what `bytes` add to the plain text, which may be nothing.
  struct Special {
    std::string bytes, text;
  };
  // The blank in "\par " ends the control word; without it the 'y' that follows would be read as
  // part of the word. The NUL is built by count because a string literal used as a C string would
  // end at it.
  const Special specials[] = {
      {"\\par ", "\n"},          {"{}", ""}, {"{\\b}", ""}, {"\\}", "}"}, {"\r", ""}, {"\n", ""},
      {std::string(1, '\0'), ""}};
  for (const Special& special : specials) {
    // Eighty offsets carry the special byte past the end of a 64-byte step, and so across the
    // borders of smaller steps too.
    for (std::size_t offset = 0; offset < 80; ++offset) {
      const std::string before(offset, 'x');
      // The "yz" behind the special bytes shows that reading goes on at the right byte after the
      // stop.
      const std::string rtf = "{\\rtf1 " + before + special.bytes + "yz}";
      EXPECT_EQ(ReadRtf(rtf).PlainText(), before + special.text + "yz") << rtf;
    }
  }
}

// \uN and the character it skips are read in one step where the input goes on far enough,
// word by word near its end: both must give the same, whatever follows the word.
TEST(ReadRtf, ReadsUnicodeWordsAlikeWhereverTheInputEnds) {
  const struct {
    std::string word, text;
  } kWords[] = {
      {"\\u1053\\'3f", "\u041D"},
      {"\\u1053 \\'3f", "\u041D"},
      {"\\u-30050\\'3f", "\u8A9E"},
      {"\\u1053?", "\u041D"},
      {"\\u1053 ?", "\u041D"},
      {"\\u1053\\'4", "\u041D"},  // a broken \'hh is dropped; its digit is what is skipped
      {"\\u1053\\par ", "\u041D"},
      {"\\u1053{}?", "\u041D?"},  // a group ends the skipping
      {"\\u1053\r\n?", "\u041D"},
      {"\\uc2\\u1053\\'3f?", "\u041D"},
      {"\\uc0\\u1053\\'41", "\u041DA"},
      {"\\u-10179\\'3f\\u-8704\\'3f", "\U0001F600"},
      {"\\u55357\\'3f", "\uFFFD"},
      {"\\u12345678\\'3f", "\uFFFD"},
      {"\\ux1053", ""},
      {"\\par1 ", "\n"},
      {"\\pard ", ""},
  };
  for (const auto& word : kWords) {
    // The file has no closing brace, so `after` is exactly the number of bytes between the word
    // and the end of the input. From 0 to 23 this goes from too little input for the one-step path
    // to plenty.
    for (std::size_t after = 0; after < 24; ++after) {
      const std::string tail(after, 'y');
      const std::string rtf = "{\\rtf1 x" + word.word + tail;
      EXPECT_EQ(ReadRtf(rtf).PlainText(), "x" + word.text + tail) << rtf;
    }
  }
}

// Text known to be ASCII is copied as it is; a byte of 0x80 or above anywhere in a stretch,
// before a special byte or after it, must still go through the code page.
TEST(ReadRtf, DecodesAHighByteWhereverItFallsInAStretch) {
  // Every position in every length from 1 to 39 is tried, so the high byte also comes first, last
  // and alone.
  for (std::size_t length = 1; length < 40; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      std::string text(length, 'x');
      std::string expected = text;
      text[at] = '\xE9';
      // One byte of the file becomes two bytes of UTF-8, so `expected` is longer than `text` from
      // here on.
      expected.replace(at, 1, "\u00E9");
      // The same stretch stands once before a control word and once before a closing brace, the
      // two ways it can end here.
      const std::string rtf = "{\\rtf1 " + text + "\\par " + text + "}";
      EXPECT_EQ(ReadRtf(rtf).PlainText(), expected + "\n" + expected) << rtf;
    }
  }
}

// In a double-byte code page an ASCII byte may be the second half of a character begun by
// the byte before it, so it waits with the rest instead of being copied at once.
TEST(ReadRtf, KeepsAnAsciiTrailByteWithItsLeadByte) {
  // '`' is 0x60 and 'a' is 0x61. After the lead byte 0x82 they make the fullwidth letters A and B
  // (U+FF21, U+FF22) in code page 932. A reader that copied them at once would leave a lone lead
  // byte and a plain letter.
  const std::string hex = "\\f2 \\'82`\\'82a";
  // The last byte is written \x61 because an 'a' straight after \x82 would be taken by the
  // compiler as a third hex digit.
  const std::string raw = "\\f2 \x82`\x82\x61";
  // The longer ending puts plenty of ASCII after the pair, so the pair is tried both at the end of
  // the text and ahead of a long stretch.
  for (const std::string after : {"", " and some more text after them"}) {
    EXPECT_EQ(ReadRtf(Rtf(hex + after)).PlainText(), "\uFF21\uFF22" + after);
    EXPECT_EQ(ReadRtf(Rtf(raw + after)).PlainText(), "\uFF21\uFF22" + after);
  }
}

// A run much longer than the reader's first buffer, of characters of every UTF-8 length and
// of every way a file gives them (text, \'hh, \uN, pairs of \uN).
TEST(ReadRtf, ReadsLongRunsWhole) {
  std::string body, expected;
  // Each round adds 13 bytes of UTF-8 (2 + 2 + 3 + 2 + 4), so the run grows to 26000 bytes.
  for (int i = 0; i < 2000; ++i) {
    body += "ab\\'e9\\u8364?\xE9\\u-10179?\\u-8694?";
    expected += "ab\u00E9\u20AC\u00E9\U0001F60A";
  }
  const Document document = ReadRtf(Rtf(body));
  ASSERT_EQ(document.paragraphs.size(), 1u);
  // The format never changes, so however a character was written it must join the same run.
  ASSERT_EQ(document.paragraphs[0].runs.size(), 1u);
  EXPECT_EQ(document.paragraphs[0].runs[0].text, expected);
}

// A parameter counts its first ten digits; the ones after belong to it but are not counted.
TEST(ReadRtf, CountsTheFirstTenDigitsOfAParameter) {
  const struct {
    const char* body;
    const char* text;
  } kCases[] = {
      {"\\uc0\\u65x", "Ax"},           {"\\uc0\\u0000000065x", "Ax"},
      {"\\uc0\\u00000000659x", "Ax"},  {"\\uc0\\u000000006599999x", "Ax"},
      {"\\uc0\\u-65471x", "Ax"},       {"\\uc0\\u-0000065471x", "Ax"},
      {"\\uc0\\u-00000654719x", "Ax"},
  };
  for (const auto& c : kCases) EXPECT_EQ(ReadRtf(Rtf(c.body)).PlainText(), c.text) << c.body;
}

TEST(ReadRtf, RefusesContentThatIsNotRtf) {
  // The opening "{\rtf" must be whole, in lower case and at the very first byte; even one blank
  // before it makes the content something else.
  for (const char* bytes : {"", "{\\rt", "hello", "{\\RTF1}", " {\\rtf1}"}) {
    EXPECT_THROW(ReadRtf(bytes), NotRtf) << bytes;
  }
}

// One run as the reader should give it: text and the attributes that differ between cases.
struct ExpectedRun {
  std::string text;
  // The defaults are what a body in Rtf() gets when it says nothing: the \deff0 font, and 24
  // half-points, the 12 points RTF gives text with no \fs.
  std::string font = "Arial";
  int size = 24;
  bool bold = false, italic = false, underline = false, strike = false, protect = false;
  // True stands for Color{255, 0, 0}; false demands no colour at all, which differs from black.
  bool red = false;
};

// One body for Rtf() and the runs it must split into.
struct FormatCase {
  const char* name;
  std::string body;
  std::vector<ExpectedRun> runs;  // of the first paragraph
};

// Shorthand for the commonest expected run; cases that need further flags copy its result and set
// them.
ExpectedRun Bold(std::string text) {
  ExpectedRun r{std::move(text)};
  r.bold = true;
  return r;
}

// A run ends only where the format really changes. "a{\b0 b}\i0 c" switches off what was never on,
// so all three letters must come back as one run.
const std::vector<FormatCase> kFormatCases = {
    {"bold on and off", "\\b a\\b0 b", {Bold("a"), {"b"}}},
    {"group restores the format", "{\\b a}b", {Bold("a"), {"b"}}},
    {"plain resets",
     "\\b\\i a\\plain b",
     {[] {
        // The lambda is called on the spot to set flags by name; a positional list would have to
        // fill in every field before the one meant.
        auto r = Bold("a");
        r.italic = true;
        return r;
      }(),
      {"b"}}},
    {"underline kinds and off words",
     "\\uldb a\\ulnone b\\ul c\\ul0 d",
     {[] {
        ExpectedRun r{"a"};
        r.underline = true;
        return r;
      }(),
      {"b"},
      [] {
        ExpectedRun r{"c"};
        r.underline = true;
        return r;
      }(),
      {"d"}}},
    {"strike and protect", "\\strike\\protect a", {[] {
       ExpectedRun r{"a"};
       r.strike = true;
       r.protect = true;
       return r;
     }()}},
    {"colour from the table",
     "\\cf1 a\\cf0 b\\cf9 c",
     {[] {
        ExpectedRun r{"a"};
        // \cf0 is automatic and \cf9 lies past the table's end. Both give no colour, so "b" and
        // "c" have equal formats and are expected as one run "bc".
        r.red = true;
        return r;
      }(),
      {"bc"}}},
    {"size", "\\fs20 a", {[] {
       ExpectedRun r{"a"};
       r.size = 20;
       return r;
     }()}},
    {"font from the table",
     "\\f2 a\\f7 b",
     {[] {
        ExpectedRun r{"a"};
        // \f7 is not in the font table, so "b" must fall back to the default Arial and not stay in
        // Gothic.
        r.font = "Gothic";
        return r;
      }(),
      {"b"}}},
    {"equal formats merge", "a{\\b0 b}\\i0 c", {{"abc"}}},
    {"format words in a skipped group change nothing", "{\\*\\x\\b}a", {{"a"}}},
};

TEST(ReadRtf, KeepsCharacterFormats) {
  for (const FormatCase& c : kFormatCases) {
    const Document document = ReadRtf(Rtf(c.body));
    const auto& runs = document.paragraphs.at(0).runs;
    // Must stop the test on failure, because the loop below indexes both lists by the same number.
    ASSERT_EQ(runs.size(), c.runs.size()) << c.name;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const CharFormat& f = runs[i].format;
      const ExpectedRun& e = c.runs[i];
      EXPECT_EQ(runs[i].text, e.text) << c.name;
      EXPECT_EQ(f.fontName, e.font) << c.name;
      EXPECT_EQ(f.sizeHalfPoints, e.size) << c.name;
      EXPECT_EQ(f.bold, e.bold) << c.name;
      EXPECT_EQ(f.italic, e.italic) << c.name;
      EXPECT_EQ(f.underline, e.underline) << c.name;
      EXPECT_EQ(f.strike, e.strike) << c.name;
      EXPECT_EQ(f.protect, e.protect) << c.name;
      EXPECT_EQ(f.color, e.red ? std::optional<Color>(Color{255, 0, 0}) : std::nullopt) << c.name;
    }
  }
}

TEST(ReadRtf, ReadsFontTablesWithoutInnerGroups) {
  // Here a ';' alone parts the fonts. \deff1 picks the Cyrillic font before any \f is seen, so
  // \'cf has to go through code page 1251, where it is U+041F.
  const Document document =
      ReadRtf("{\\rtf1\\deff1{\\fonttbl\\f0\\froman Times;\\f1\\fcharset204 Cyr;}\\'cf\\f0 b}");
  const auto& runs = document.paragraphs.at(0).runs;
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].text, "\u041F");
  EXPECT_EQ(runs[0].format.fontName, "Cyr");
  EXPECT_EQ(runs[0].format.charset, 204);
  EXPECT_EQ(runs[1].format.fontName, "Times");
}

TEST(ReadRtf, DecodesFontNamesByTheirCharset) {
  const Document document = ReadRtf("{\\rtf1{\\fonttbl{\\f0\\fcharset128 \\'82\\'a0\\u8364?;}}x}");
  EXPECT_EQ(document.paragraphs.at(0).runs.at(0).format.fontName, "\u3042\u20AC");
}

TEST(ReadRtf, GroupsBeyondTheDepthCapKeepTheirText) {
  // Every group turns bold on, and only its own closing brace may turn it off again.
  std::string rtf = "{\\rtf1 a";
  for (int i = 0; i < 100000; ++i) rtf += "{\\b ";
  rtf += "deep";
  for (int i = 0; i < 100000; ++i) rtf += "}";
  rtf += "b}";
  const Document document = ReadRtf(rtf);
  // Groups past the cap must still be counted. If their closing braces were taken for those of
  // outer groups, the file would end early and the last "b" would be lost.
  EXPECT_EQ(document.PlainText(), "adeepb");
  EXPECT_FALSE(document.paragraphs[0].runs.back().format.bold);
}

// A \b with no text before the next \par changes the format but must not leave an empty run
// behind.
TEST(ReadRtf, EmptyParagraphsHoldNoRuns) {
  const Document document = ReadRtf(Rtf("\\par\\b\\par x"));
  ASSERT_EQ(document.paragraphs.size(), 3u);
  EXPECT_TRUE(document.paragraphs[0].runs.empty());
  EXPECT_TRUE(document.paragraphs[1].runs.empty());
}

}  // namespace
}  // namespace richtext
