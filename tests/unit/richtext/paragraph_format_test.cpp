// What a file says of its paragraphs that the model has no use for (lists, levels, indents,
// alignment, the list's own text and tables) comes back through a read and a write; the
// direction a paragraph is marked with is read for the list to show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"

namespace richtext {
namespace {

std::string Rtf(std::string_view body) {
  return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}"
         "{\\f3\\fnil\\fcharset2 Symbol;}{\\f7\\fnil OpenSymbol;}}" +
         std::string(body) + "}";
}

const char kListTables[] =
    "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23{\\leveltext \\'01\\u8226 "
    "?;}{\\levelnumbers;}\\f7\\fi-360\\li720}\\listid1}}"
    "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}";

struct ParagraphCase {
  const char* name;
  std::string rtf;
  std::string text;
  std::vector<Direction> directions;
  std::vector<std::string> words;
};

const std::vector<ParagraphCase> kCases = {
    {"plain paragraphs have no format",
     Rtf("\\pard a\\par b"),
     "a\nb",
     {Direction::kUnmarked, Direction::kUnmarked},
     {"", ""}},
    {"directions as marked",
     Rtf("\\pard\\ltrpar \\u1513\\'3f ltr\\par\\pard\\rtlpar rtl\\par\\pard none"),
     "\u05E9 ltr\nrtl\nnone",
     {Direction::kLeftToRight, Direction::kRightToLeft, Direction::kUnmarked},
     {"", "", ""}},
    {"list words, indents and alignment kept in order",
     Rtf(std::string(kListTables) + "\\pard\\ls1\\ilvl0\\li720\\fi-360\\qc one\\par two\\par"
                                    "\\pard\\qr\\sb120\\sa0\\tx709 three"),
     "one\ntwo\nthree",
     {Direction::kUnmarked, Direction::kUnmarked, Direction::kUnmarked},
     {"\\ls1\\ilvl0\\li720\\fi-360\\qc", "\\ls1\\ilvl0\\li720\\fi-360\\qc",
      "\\qr\\sb120\\sa0\\tx709"}},
    {"the list text is kept, not shown",
     Rtf("\\pard\\ls1{\\listtext\\pard\\plain\\f3 \\'b7\\tab}Item\\par\\pard\\ls1{\\pntext 2.\\tab}"
         "Next"),
     "Item\nNext",
     {Direction::kUnmarked, Direction::kUnmarked},
     {"\\ls1", "\\ls1"}},
    {"pard in a group ends with it",
     Rtf("\\pard\\qc{\\pard\\ql inner\\par}outer"),
     "inner\nouter",
     {Direction::kUnmarked, Direction::kUnmarked},
     {"\\ql", "\\qc"}},
    {"the last paragraph keeps the format in force at the end",
     Rtf("\\pard\\rtlpar x\\par"),
     "x\n",
     {Direction::kRightToLeft, Direction::kRightToLeft},
     {"", ""}},
};

TEST(ParagraphFormats, AreReadAndComeBackThroughAWrite) {
  for (const ParagraphCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const Document document = ReadRtf(c.rtf);
    EXPECT_EQ(document.PlainText(), c.text);
    ASSERT_EQ(document.paragraphs.size(), c.directions.size());
    for (std::size_t i = 0; i < c.directions.size(); ++i) {
      EXPECT_EQ(document.paragraphs[i].Format().direction, c.directions[i]) << i;
      EXPECT_EQ(document.paragraphs[i].Format().words, c.words[i]) << i;
    }
    const std::string written = WriteRtf(document);
    EXPECT_EQ(ReadRtf(written), document) << written;
    EXPECT_EQ(WriteRtf(ReadRtf(written)), written);
  }
}

// The writer numbers fonts afresh: the fonts list tables and list texts name stay theirs.
TEST(ParagraphFormats, KeptRtfNamesItsFontsUnderTheWritersNumbers) {
  const Document document =
      ReadRtf(Rtf(std::string(kListTables) + "\\pard\\ls1{\\listtext\\f3 \\'b7\\tab}\\f0 Item"));
  ASSERT_EQ(document.header.fonts.size(), 1u);
  EXPECT_EQ(document.header.fonts[0].name, "OpenSymbol");
  const KeptRtf& listText = document.paragraphs[0].Format().listText;
  ASSERT_EQ(listText.fonts.size(), 1u);
  EXPECT_EQ(listText.fonts[0].name, "Symbol");
  EXPECT_EQ(listText.fonts[0].charset, 2);

  const std::string written = WriteRtf(document);
  // Arial is the only run's font; MS Sans Serif the writer's default: Symbol and OpenSymbol
  // follow them under numbers of their own.
  const Document reread = ReadRtf(written);
  EXPECT_EQ(reread, document) << written;
  const std::size_t symbolAt = written.find("fcharset2 Symbol;}");
  ASSERT_NE(symbolAt, std::string::npos);
  const std::string symbolNumber =
      written.substr(written.rfind("{\\f", symbolAt) + 3, 1);  // one digit here
  EXPECT_NE(written.find("{\\listtext\\f" + symbolNumber + " "), std::string::npos) << written;
}

TEST(ParagraphFormats, PlainDocumentsAreWrittenWithoutAPardPerParagraph) {
  const std::string written = WriteRtf(Document::FromPlainText("a\nb\nc"));
  std::size_t pards = 0;
  for (std::size_t at = written.find("\\pard"); at != std::string::npos;
       at = written.find("\\pard", at + 1))
    ++pards;
  EXPECT_EQ(pards, 1u) << written;
}

}  // namespace
}  // namespace richtext
