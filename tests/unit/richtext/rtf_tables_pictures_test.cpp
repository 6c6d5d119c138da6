// Tables, pictures and objects other editors wrote: read as what they are (rows of cells, a
// picture's kind, size and bytes) and written back as they came, also where a field, a list or
// a table holds them and where the file breaks them off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"
#include "rtf_test_file.h"

namespace richtext {
namespace {

using Kind = InlineObject::Kind;

// U+FFFC in UTF-8, the one character that holds an object's place in the text.
const std::string kObjectCharacter = "\xEF\xBF\xBC";
const std::string kPng = "89504e470d0a1a0a";  // a PNG's signature: its first eight bytes

using test::ExpectPiecesInOrder;
using test::Rtf;

// One picture or object in a file, and what the document's single InlineObject must hold for it.
struct PictureCase {
  const char* name;
  std::string rtf;   // the body of a file
  std::string kept;  // the group as it must be written back
  Kind kind;
  // In twips, 1440 to the inch; 0 where the file gives no size.
  int widthTwips, heightTwips;
  // Filled for PNG and JPEG only; the cases for other pictures and for objects expect it to be
  // empty, though their RTF is kept.
  std::string picture;  // the bytes the picture holds
  std::string text;     // the document's text
  // 0 for a picture outside any field; the link's case expects 1, the document's first field.
  std::uint32_t field = 0;
};

// Without a goal size, pixels count 15 twips each: 40 pixels at 50 per cent give 300, 20 unscaled
// also 300. An EMF's 2540 hundredths of a millimetre are one inch, 1440 twips. A shape's size is
// right minus left and bottom minus top: 1100 - 100 by 500 - 0. Characters that are no hex digits
// are passed over and an odd last digit is dropped: "not a picture" holds a, c and e, which gives
// the one byte AC.
const std::vector<PictureCase> kPictureCases = {
    {"PNG at its goal size",
     "a{\\pict\\pngblip\\picw4\\pich2\\picwgoal60\\pichgoal30 " + kPng + "}b",
     "{\\pict\\pngblip\\picw4\\pich2\\picwgoal60\\pichgoal30 " + kPng + "}", Kind::kPng, 60, 30,
     "\x89PNG\r\n\x1a\n", "a" + kObjectCharacter + "b"},
    {"PNG without a goal: its pixels, scaled", "{\\pict\\picscalex50\\pngblip\\picw40\\pich20 00}",
     "{\\pict\\picscalex50\\pngblip\\picw40\\pich20 00}", Kind::kPng, 300, 300,
     std::string(1, '\0'), kObjectCharacter},
    {"JPEG", "{\\pict\\jpegblip\\picwgoal300\\pichgoal150 ffd8ff}",
     "{\\pict\\jpegblip\\picwgoal300\\pichgoal150 ffd8ff}", Kind::kJpeg, 300, 150, "\xff\xd8\xff",
     kObjectCharacter},
    {"EMF, sized in hundredths of a millimetre", "{\\pict\\emfblip\\picw2540\\pich1270 0100}",
     "{\\pict\\emfblip\\picw2540\\pich1270 0100}", Kind::kOtherPicture, 1440, 720, "",
     kObjectCharacter},
    {"WMF", "{\\pict\\wmetafile8\\picwgoal1440\\pichgoal720 0100}",
     "{\\pict\\wmetafile8\\picwgoal1440\\pichgoal720 0100}", Kind::kOtherPicture, 1440, 720, "",
     kObjectCharacter},
    {"Word's picture with the old readers' one after it",
     "{\\*\\shppict{\\pict{\\*\\picprop{\\sp{\\sn wzName}{\\sv "
     "a}}}\\pngblip\\picwgoal90\\pichgoal45 " +
         kPng + "}}{\\nonshppict{\\pict\\wmetafile8\\picwgoal900\\pichgoal450 0100}}",
     "{\\*\\shppict{\\pict{\\*\\picprop{\\sp{\\sn wzName}{\\sv "
     "a}}}\\pngblip\\picwgoal90\\pichgoal45 " +
         kPng + "}}{\\nonshppict{\\pict\\wmetafile8\\picwgoal900\\pichgoal450 0100}}",
     Kind::kPng, 90, 45, "\x89PNG\r\n\x1a\n", kObjectCharacter},
    {"an object, its result picture part of it",
     "{\\object\\objemb{\\*\\objclass Paint}\\objw900\\objh600{\\*\\objdata 0105}"
     "{\\result{\\pict\\pngblip 00}}}",
     "{\\object\\objemb{\\*\\objclass Paint}\\objw900\\objh600{\\*\\objdata 0105}"
     "{\\result{\\pict\\pngblip 00}}}",
     Kind::kObject, 900, 600, "", kObjectCharacter},
    {"a shape", "{\\shp{\\*\\shpinst\\shpleft100\\shptop0\\shpright1100\\shpbottom500}}",
     "{\\shp{\\*\\shpinst\\shpleft100\\shptop0\\shpright1100\\shpbottom500}}", Kind::kObject, 1000,
     500, "", kObjectCharacter},
    {"the result of a link",
     "{\\field{\\*\\fldinst HYPERLINK \"http://127.0.0.1/\"}{\\fldrslt {\\pict\\pngblip " + kPng +
         "}}}",
     "{\\pict\\pngblip " + kPng + "}", Kind::kPng, 0, 0, "\x89PNG\r\n\x1a\n", kObjectCharacter, 1},
    {"a picture in a list's paragraph",
     "\\pard\\ls1{\\listtext\\f1 \\'b7\\tab}{\\pict\\jpegblip ffd8}\\par",
     "{\\pict\\jpegblip ffd8}", Kind::kJpeg, 0, 0, "\xff\xd8", kObjectCharacter + "\n"},
    {"data that is not hexadecimal", "{\\pict\\pngblip\\picwgoal20\\pichgoal20 not a picture}",
     "{\\pict\\pngblip\\picwgoal20\\pichgoal20 not a picture}", Kind::kPng, 20, 20, "\xac",
     kObjectCharacter},
    {"binary data", "{\\pict\\pngblip\\bin3 \x89PN}", "{\\pict\\pngblip\\bin3 \x89PN}", Kind::kPng,
     0, 0, "\x89PN", kObjectCharacter},
    {"a word too long to be one, in the data",
     "{\\pict\\pngblip\\" + std::string(300, 'w') + "6 0a}", "{\\pict\\pngblip 0a}", Kind::kPng, 0,
     0, "\n", kObjectCharacter},
    {"data cut off by the end of the file", "x{\\*\\shppict{\\pict\\pngblip " + kPng.substr(0, 7),
     "{\\*\\shppict{\\pict\\pngblip " + kPng.substr(0, 7) + "}}", Kind::kPng, 0, 0, "\x89PN",
     "x" + kObjectCharacter},
};

TEST(RtfPictures, AreReadAsWhatTheyAreAndWrittenBackAsTheyCame) {
  for (const PictureCase& c : kPictureCases) {
    std::string file = Rtf(c.rtf);
    // Removes the last character so that the file ends within the picture's data. Seven digits
    // give three bytes and the last '4' is dropped; `kept` shows the two open groups closed by the
    // reader.
    if (c.name == std::string("data cut off by the end of the file")) file.pop_back();
    const Document document = ReadRtf(file);
    EXPECT_EQ(document.PlainText(), c.text) << c.name;
    // Word's picture and the one for old readers after it count as one object, and so does an
    // object with its result picture. The test must stop here on failure because objects[0] is
    // read next.
    ASSERT_EQ(document.objects.size(), 1u) << c.name;
    const InlineObject& object = document.objects[0];
    // The stored RTF must equal the group alone, with nothing of the paragraph, list or field
    // around it.
    EXPECT_EQ(object.rtf.rtf, c.kept) << c.name;
    EXPECT_EQ(object.kind, c.kind) << c.name;
    EXPECT_EQ(object.widthTwips, c.widthTwips) << c.name;
    EXPECT_EQ(object.heightTwips, c.heightTwips) << c.name;
    EXPECT_EQ(object.picture, c.picture) << c.name;
    // Without this flag the loops below would pass for a document in which no run points to the
    // object.
    bool found = false;
    for (const Paragraph& paragraph : document.paragraphs) {
      for (const richtext::Run& run : paragraph.runs) {
        // A run's object number counts from 1, so 1 means objects[0].
        if (run.object != 1) continue;
        found = true;
        // The object has a run to itself: text beside it, such as the "a" and "b" of the first
        // case, must not be joined to it.
        EXPECT_EQ(run.text, kObjectCharacter) << c.name;
        EXPECT_EQ(run.field, c.field) << c.name;
      }
    }
    EXPECT_TRUE(found) << c.name;
    const std::string written = WriteRtf(document);
    EXPECT_NE(written.find(c.kept), std::string::npos) << c.name << ": " << written;
    // Reading the written file again also compares the object's kind, size and bytes as part of
    // the document, not just its RTF.
    EXPECT_EQ(ReadRtf(written), document) << c.name << ": " << written;
  }
}

TEST(RtfPictures, ColourAndFontNumbersInKeptGroupsFollowTheWritersTables) {
  // Blue is the file's colour 2 and the writer's 1; Arial the file's font 0 and the writer's 1.
  const Document document = ReadRtf(
      Rtf("{\\cf1 red}{\\pict\\pngblip{\\*\\picprop{\\sp{\\sn lineColor}{\\sv 0}}}\\cf2\\f0 00}"
          "{\\f1 symbol}"));
  const std::string written = WriteRtf(document);
  // The colours swap numbers against the file, so a number copied unchanged into the picture's
  // group would now name the wrong colour.
  EXPECT_NE(written.find("{\\colortbl;\\red0\\green0\\blue255;\\red255\\green0\\blue0;}"),
            std::string::npos)
      << written;
  EXPECT_NE(written.find("{\\f1\\fnil\\fcharset0 Arial;}{\\f2\\fnil\\fcharset0 Symbol;}"),
            std::string::npos)
      << written;
  // The file's \cf2\f0 inside the picture's group has become \cf1\f1, which still means blue and
  // Arial.
  EXPECT_NE(written.find("\\cf1\\f1 00}"), std::string::npos) << written;
  EXPECT_EQ(ReadRtf(written), document);
}

TEST(RtfPictures, APictureInTheLastParagraphIsNotWrittenAsAnAppendedTail) {
  // This form of WriteRtf also fills in `ending`, which tells whether the written file can be
  // carried on from its last paragraph.
  RtfEnding ending;
  WriteRtf(ReadRtf(Rtf("entry {\\pict\\pngblip 00}")), ending);
  EXPECT_FALSE(ending.resumable);
}

// A row's paragraph: its text (cells ended by tabs), whether \row ended it, its definition.
struct RowExpected {
  // A \cell shows as a tab, so a row of two cells has two tabs, the second one at its end.
  std::string text;
  // False for a paragraph that \par ends inside a cell, and for a row that the file breaks off
  // before its \row.
  bool rowEnds;
  // Empty for a paragraph outside a table and for cells that came without a \trowd.
  std::string definition;
};

// One table, the paragraphs it is read as and the pieces its RTF is written in.
struct TableCase {
  const char* name;
  std::string rtf;
  std::vector<RowExpected> rows;     // the document's first paragraphs
  std::vector<std::string> written;  // what the writer's RTF holds, in this order
};

// Serves both as input and as the text looked for in the output, so the definition must come back
// word for word. That works only while the writer gives its two colours the numbers they have
// here.
const std::string kLibreOfficeRow =
    "\\trowd\\trql\\ltrrow\\trpaddft3\\trpaddt0\\clbrdrt\\brdrs\\brdrw15\\brdrcf1\\clcbpat2"
    "\\clvertalc\\cellx800\\clbrdrl\\brdrhair\\brdrw1\\cellx4181";
// Some words are followed by a blank and others are not; the search in the output is literal, so
// the blanks must be kept as they came.
const std::string kWordRow =
    "\\trowd \\irow0\\irowband0\\ltrrow\\ts11\\trgaph108\\trleft-108\\trbrdrt\\brdrs\\brdrw10 "
    "\\clvertalt\\clbrdrt\\brdrs\\brdrw10 \\clcbpat1\\cltxlrtb\\clftsWidth3\\clwWidth4428 "
    "\\cellx4320\\clvertalt\\cellx8748";

// Each case follows the same mapping: \cell becomes a tab, \par ends a paragraph within the row,
// and \row ends the row's last paragraph and sets its rowEnds. Where Word repeats the definition
// before \row, the expected "B\cell\row" leaves no room for a second copy. A row broken off by the
// end of the file must not gain a \row, and a definition that changes halfway belongs to the
// paragraphs after it only.
const std::vector<TableCase> kTableCases = {
    {"LibreOffice's two rows",
     kLibreOfficeRow +
         "\\pard\\plain \\s21\\intbl\\ql{\\loch Name}\\cell\\pard\\plain "
         "\\intbl\\ql{\\loch Address}\\cell\\row\\pard" +
         kLibreOfficeRow + "\\pard\\plain \\intbl\\ql{\\b Search}\\cell x\\cell\\row\\pard after",
     {{"Name\tAddress\t", true, kLibreOfficeRow},
      {"Search\tx\t", true, kLibreOfficeRow},
      {"after", false, ""}},
     {kLibreOfficeRow, "\\loch Name}", "\\cell{\\loch Address}\\cell\\row", kLibreOfficeRow,
      "\\cell x\\cell\\row", "after"}},
    {"Word's row, its definition again before \\row",
     kWordRow +
         "\\pard\\plain \\ltrpar\\ql \\intbl {A\\cell }\\pard \\intbl {B\\cell }\\pard\\plain "
         "\\intbl {" +
         kWordRow + "\\row }\\pard after\\par",
     {{"A\tB\t", true, kWordRow}, {"after", false, ""}},
     {kWordRow, "A\\cell B\\cell\\row"}},
    {"a paragraph break in a cell",
     "\\trowd\\cellx1000\\cellx2000\\pard\\intbl first\\par second\\cell B\\cell\\row",
     {{"first", false, "\\trowd\\cellx1000\\cellx2000"},
      {"second\tB\t", true, "\\trowd\\cellx1000\\cellx2000"}},
     {"\\trowd\\cellx1000\\cellx2000\\pard\\intbl", " first\\par",
      "\\pard\\intbl second\\cell B\\cell\\row"}},
    {"a link and a list's text in a cell",
     "\\trowd\\cellx1000\\cellx2000\\pard\\intbl\\ls1{\\listtext\\f1 "
     "\\'b7\\tab}{\\field{\\*\\fldinst "
     "HYPERLINK \"http://127.0.0.1/\"}{\\fldrslt site}}\\cell{\\pict\\pngblip 00}\\cell\\row",
     {{"site\t" + kObjectCharacter + "\t", true, "\\trowd\\cellx1000\\cellx2000"}},
     {"\\trowd\\cellx1000\\cellx2000\\pard\\intbl\\ls1{\\listtext\\f1 \\'b7\\tab}", "HYPERLINK",
      "{\\pict\\pngblip 00}\\cell\\row"}},
    {"a definition that changes within a row",
     "\\trowd\\cellx1000\\pard\\intbl A\\par\\trowd\\cellx2000\\pard\\intbl B\\cell\\row\\pard",
     {{"A", false, "\\trowd\\cellx1000"}, {"B\t", true, "\\trowd\\cellx2000"}},
     {"\\trowd\\cellx1000", "A\\par", "\\trowd\\cellx2000", "B\\cell\\row"}},
    {"a link whose instruction holds a tab, in a cell",
     "\\trowd\\cellx1000\\pard\\intbl {\\field{\\*\\fldinst HYPERLINK \"a\\tab b\"}{\\fldrslt "
     "site}}\\cell\\row\\pard",
     {{"site\t", true, "\\trowd\\cellx1000"}},
     {"HYPERLINK \"a\\tab b\"", "site}}", "\\cell\\row"}},
    {"a row the file breaks off",
     "before\\par\\trowd\\cellx1000\\cellx2000\\pard\\intbl A\\cell B\\cell",
     {{"before", false, ""}, {"A\tB\t", false, "\\trowd\\cellx1000\\cellx2000"}},
     {"\\trowd\\cellx1000\\cellx2000\\pard\\intbl A\\cell B\\cell}"}},
    {"cells with no definition",
     "\\pard\\intbl A\\cell B\\cell\\row\\pard x",
     {{"A\tB\t", true, ""}, {"x", false, ""}},
     {"\\pard\\plain\\intbl", "A\\cell B\\cell\\row"}},
};

TEST(RtfTables, RowsAreReadWithTheirCellsAndWrittenBackAsTheyCame) {
  for (const TableCase& c : kTableCases) {
    const Document document = ReadRtf(Rtf(c.rtf));
    // A case lists just the first paragraphs. The file may give more, such as the empty one after
    // a last \par, and those are not checked here; the assertion only guards the indexing below.
    ASSERT_GE(document.paragraphs.size(), c.rows.size()) << c.name;
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      const Paragraph& paragraph = document.paragraphs[i];
      // A paragraph counts as inside a table if it has a definition or ends a row. The second half
      // is for cells without a \trowd, whose row still ends with \row.
      const bool inRow = !c.rows[i].definition.empty() || c.rows[i].rowEnds;
      EXPECT_EQ(paragraph.Text(), c.rows[i].text) << c.name << " " << i;
      EXPECT_EQ(paragraph.Format().inTable, inRow) << c.name << " " << i;
      EXPECT_EQ(paragraph.Format().rowEnds, c.rows[i].rowEnds) << c.name << " " << i;
      // Only the presence of a definition is compared here; its words are checked in the written
      // RTF below.
      EXPECT_EQ(paragraph.Format().row.rtf.empty(), c.rows[i].definition.empty()) << c.name;
    }
    const std::string written = WriteRtf(document);
    // Colour numbers are the writer's: the file's colour 1 (red) is its 1, blue its 2.
    ExpectPiecesInOrder(written, c.written, c.name);
    // The pieces above leave gaps between them, so the whole document is compared once more after
    // a second reading.
    EXPECT_EQ(ReadRtf(written), document) << c.name << ": " << written;
  }
}

TEST(RtfTables, EditedCellsStayInTheirRow) {
  Document document =
      ReadRtf(Rtf("\\trowd\\cellx1000\\cellx2000\\pard\\intbl A\\cell B\\cell\\row"));
  // The new text keeps both tabs, and they are what the writer turns back into \cell. Losing one
  // in an edit would take a cell's end out of the row.
  document.paragraphs[0].runs[0].text = "A typed\tB\t";
  const std::string written = WriteRtf(document);
  EXPECT_NE(written.find("\\trowd\\cellx1000\\cellx2000\\pard\\intbl"), std::string::npos)
      << written;
  // The typed text stands in the first cell, and the \row is still written because it belongs to
  // the paragraph's format and not to the text that was replaced.
  EXPECT_NE(written.find(" A typed\\cell B\\cell\\row"), std::string::npos) << written;
}

}  // namespace
}  // namespace richtext
