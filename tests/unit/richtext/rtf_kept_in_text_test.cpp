// What other editors wrote among a paragraph's characters comes back where it stood: character
// words the model does not read (\lang1031, \charscalex80) with the text they are in force over,
// groups such as bookmarks at their place in the text, a tab inside a table's cell as a tab,
// and a table inside a cell as its own cells and row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"
#include "rtf_test_file.h"

namespace richtext {
namespace {

using test::ExpectPiecesInOrder;
using test::Rtf;

struct KeptCase {
  const char* name;
  std::string body;                  // of a file
  std::string text;                  // the document's text
  std::vector<std::string> written;  // what the writer's RTF holds, in this order
};

const std::vector<KeptCase> kCases = {
    {"a language between runs",
     "one {\\lang1031 zwei} three\\par",
     "one zwei three\n",
     {"one ", "{", "\\lang1031 zwei}", " three\\par"}},
    {"LibreOffice's words in the first run of a paragraph",
     "\\pard\\plain \\s0{\\rtlch \\ltrch\\loch\\lang1031\\langfe2052 Name} rest\\par",
     "Name rest\n",
     {"\\s0", "\\loch\\lang1031\\langfe2052 Name}", " rest\\par"}},
    {"Word's spacing words after text",
     "a \\charscalex80\\expnd-4\\expndtw-20\\kerning1 b\\par",
     "a b\n",
     {"a ", "{", "\\charscalex80\\expnd-4\\expndtw-20\\kerning1 b}"}},
    {"a word said again gives up its place",
     "a \\lang1031 b \\langfe1033 c \\lang1033 d\\par",
     "a b c d\n",
     {"{\\lang1031 b }{\\lang1031\\langfe1033 c }{\\langfe1033\\lang1033 d}"}},
    {"\\plain ends them", "a {\\lang1031 b\\plain c}\\par", "a bc\n", {"\\lang1031 b}", "c\\par"}},
    {"a colour word follows the writer's colour table",
     "a {\\highlight2 blue}\\par",
     "a blue\n",
     {"\\highlight1 blue}"}},
    {"in a link's result",
     "see {\\field{\\*\\fldinst HYPERLINK \"http://127.0.0.1/\"}{\\fldrslt x{\\lang1031 "
     "site}}}\\par",
     "see xsite\n",
     {"{\\fldrslt", "x{", "\\lang1031 site}}}"}},
    {"in a list's paragraph",
     "\\pard\\ls1{\\listtext \\'95\\tab}item {\\lang1031 eins}\\par",
     "item eins\n",
     {"{\\listtext \\'95\\tab}", "item {", "\\lang1031 eins}"}},
    {"a bookmark inside the text",
     "first {\\*\\bkmkstart b}second{\\*\\bkmkend b} third\\par",
     "first second third\n",
     {"first {\\*\\bkmkstart b}second{\\*\\bkmkend b} third\\par"}},
    {"a bookmark in a link's result",
     "{\\field{\\*\\fldinst HYPERLINK \"http://127.0.0.1/\"}{\\fldrslt a{\\*\\bkmkstart b}c}}\\par",
     "ac\n",
     {"{\\fldrslt", "a{\\*\\bkmkstart b}c}}"}},
    {"a bookmark in a list's paragraph",
     "\\pard\\ls1{\\listtext \\'95\\tab}one{\\*\\bkmkstart b}two\\par",
     "onetwo\n",
     {"{\\listtext \\'95\\tab}", "one{\\*\\bkmkstart b}two\\par"}},
    {"an unknown group naming a font, after a picture",
     "a{\\pict\\pngblip 00}{\\*\\other \\f1 x}b\\par",
     "a\xEF\xBF\xBC"
     "b\n",
     {"a{\\pict\\pngblip 00}{\\*\\other \\f1 x}b\\par"}},
    {"a tab in a table's cell",
     "\\trowd\\cellx1000\\cellx2000\\pard\\intbl A\\tab B\\cell C\\cell\\row\\pard after",
     "AB\tC\t\nafter",
     {"A\\tab B\\cell C\\cell\\row"}},
    {"a tab in a link in a cell",
     "\\trowd\\cellx1000\\pard\\intbl {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt a\\tab "
     "b}}\\cell\\row\\pard",
     "ab\t\n",
     {"{\\fldrslt", "a\\tab b}}", "\\cell\\row"}},
    {"a tab outside a table stays text", "a\\tab b\\par", "a\tb\n", {"a\\tab b\\par"}},
    {"a tab in a paragraph a \\pard takes out of its table",
     "\\intbl a\\tab b\\pard c\\par",
     "a\tbc\n",
     {"a\\tab bc\\par"}},
    {"such a tab between pictures",
     "\\intbl {\\pict\\pngblip 00}\\tab{\\pict\\pngblip 01}\\pard\\par",
     "\xEF\xBF\xBC\t\xEF\xBF\xBC\n",
     {"00}\\tab{\\pict"}},
    {"\\u with no number gives no character", "a\\u-b\\u c\\par", "a-bc\n", {"a\\u -b\\u c\\par"}},
};

TEST(RtfKeptInText, ComesBackWhereItStood) {
  for (const KeptCase& c : kCases) {
    const Document document = ReadRtf(Rtf(c.body));
    EXPECT_EQ(document.PlainText(), c.text) << c.name;
    const std::string written = WriteRtf(document);
    ExpectPiecesInOrder(written, c.written, c.name);
    const Document back = ReadRtf(written);
    EXPECT_EQ(back, document) << c.name << ": " << written;
    EXPECT_EQ(WriteRtf(back), written) << c.name;
  }
}

TEST(RtfKeptInText, NoNulEntersTheTextOfAUnicodeWordWithoutANumber) {
  for (const std::string& file : {Rtf("a\\u-b"), Rtf("a\\u b"),
                                  Rtf("{\\field{\\*\\fldinst HYPERLINK \"x\\u-y\"}{\\fldrslt z}}"),
                                  std::string("{\\rtf1{\\fonttbl{\\f5 A\\u-B;}}\\f5 x}")}) {
    const Document document = ReadRtf(file);
    EXPECT_EQ(document.PlainText().find('\0'), std::string::npos) << file;
    for (const Field& field : document.fields)
      EXPECT_EQ(field.instruction.find('\0'), std::string::npos) << file;
    for (const Paragraph& paragraph : document.paragraphs)
      for (const richtext::Run& run : paragraph.runs)
        EXPECT_EQ(run.format.fontName.view().find('\0'), std::string::npos) << file;
  }
}

// Where an edit moved the text, a piece kept at a place that is no longer a character's start
// is written at the next one, and one past the text at its end: the file stays readable.
TEST(RtfKeptInText, APlaceAnEditMovedIsWrittenAtACharacterStart) {
  Document document = ReadRtf(Rtf("abcdef{\\*\\bkmkstart b}gh{\\*\\bkmkend b}\\par"));
  document.paragraphs[0].runs[0].text = "\xC3\xA9\xC3\xA9\xC3\xA9x";  // 7 bytes, 4 characters
  const std::string written = WriteRtf(document);
  EXPECT_NE(written.find("\\'e9\\'e9\\'e9{\\*\\bkmkstart b}x{\\*\\bkmkend b}\\par"),
            std::string::npos)
      << written;
  EXPECT_EQ(ReadRtf(written).PlainText(), "\u00E9\u00E9\u00E9x\n");
}

// Word's table inside a cell: its cells' text apart by tabs, its row's definition and end
// where they came, the outer row around it whole.
TEST(RtfKeptInText, ATableInsideACellComesBackWhole) {
  const std::string nestedRow =
      "{\\*\\nesttableprops\\trowd\\irow0\\itap2\\cellx1000\\cellx2000\\nestrow}";
  const Document document = ReadRtf(
      Rtf("\\trowd\\cellx3000\\cellx6000\\pard\\intbl\\itap1 outer\\par"
          "\\pard\\intbl\\itap2 {A1\\nestcell}{B1\\nestcell}\\pard\\intbl\\itap2 " +
          nestedRow +
          "{\\nonesttables\\par}\\pard\\intbl\\itap1 \\cell second\\cell\\row\\pard after"));
  ASSERT_EQ(document.paragraphs.size(), 4u);
  EXPECT_EQ(document.PlainText(), "outer\nA1\tB1\t\n\tsecond\t\nafter");
  EXPECT_TRUE(document.paragraphs[1].Format().nestedRowEnds);
  EXPECT_FALSE(document.paragraphs[1].Format().rowEnds);
  EXPECT_TRUE(document.paragraphs[2].Format().rowEnds);
  const std::string written = WriteRtf(document);
  for (const std::string& piece :
       {"\\intbl\\itap2 A1\\nestcell B1\\nestcell" + nestedRow + "{\\nonesttables\\par}",
        std::string("\\intbl\\itap1\\cell second\\cell\\row")})
    EXPECT_NE(written.find(piece), std::string::npos) << piece << " in " << written;
  const Document back = ReadRtf(written);
  EXPECT_EQ(back, document) << written;
  EXPECT_EQ(WriteRtf(back), written);
}

}  // namespace
}  // namespace richtext
