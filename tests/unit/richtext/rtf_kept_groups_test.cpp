// RTF kept for other editors (list tables, list texts, pictures, objects, table rows, style
// sheets, document information, bookmarks, words the model does not read) is written back as
// it came, but a group that the file broke off is closed: what the writer
// writes after it stays outside.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"

namespace richtext {
namespace {

// Files cut off inside a kept group, as a crash in the middle of a save leaves them.
const std::vector<std::string> kCutOffFiles = {
    "{\\rtf1{\\*\\listtable",
    "{\\rtf1{\\*\\listtable{\\list{\\listlevel{\\leveltext \\'01\\u8226 ?;}",
    "{\\rtf1{\\*\\listtable{\\list x\\}\\{",
    "{\\rtf1{\\*\\listtable{\\list \\bin3 }}}",
    "{\\rtf1\\pard{\\listtext",
    "{\\rtf1\\pard{\\listtext \\'95\\tab",
    "{\\rtf1\\pard first\\par{\\*\\pntext {\\f0 1.}",
};

TEST(RtfKeptGroups, AGroupCutOffByTheEndOfTheFileTakesInNothingWrittenAfterIt) {
  for (const std::string& file : kCutOffFiles) {
    Document document = ReadRtf(file);
    document.paragraphs.emplace_back().runs.push_back(richtext::Run{"new entry", CharFormat{}});
    const std::string rtf = WriteRtf(document);
    const Document back = ReadRtf(rtf);
    EXPECT_EQ(back.paragraphs.size(), document.paragraphs.size()) << file << " gave " << rtf;
    EXPECT_EQ(back.paragraphs.back().Text(), "new entry") << file << " gave " << rtf;
  }
}

// Byte for byte, blanks after words included; a word that a line break ended gets a blank
// where text follows it.
TEST(RtfKeptGroups, WritesAWholeKeptGroupAsItCame) {
  const std::vector<std::string> groups = {
      "{\\*\\listtable{\\list{\\listlevel{\\leveltext \\'01\\u8226 ?;}}\\listid1 }}",
      "{\\*\\listtable {\\list\\listtemplateid1 {\\listlevel\\levelnfc23 }}}",
      "{\\pict{\\*\\picprop{\\sp{\\sn wzName}{\\sv pic}}}\\picw40\\pich20 \\pngblip 8950}",
      "{\\object\\objemb{\\*\\objclass Paint.Picture}\\objw900\\objh600{\\*\\objdata 0105}}",
      "{\\*\\shppict{\\pict\\jpegblip ffd8}}{\\nonshppict{\\pict\\wmetafile8 0100}}",
  };
  for (const std::string& group : groups) {
    const std::string rtf =
        WriteRtf(ReadRtf("{\\rtf1 " + group + "\\pard{\\listtext \\'95\\tab}item\\par}"));
    EXPECT_NE(rtf.find(group), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("{\\listtext \\'95\\tab}"), std::string::npos) << rtf;
  }
  const std::string brokenByLine = WriteRtf(ReadRtf("{\\rtf1{\\pict\\pngblip\r\n8950\n4e47}}"));
  EXPECT_NE(brokenByLine.find("{\\pict\\pngblip 89504e47}"), std::string::npos) << brokenByLine;
}

// What other editors put in a file and the model does not read comes back through a read, an
// added entry and a write: the document's groups and words before the first paragraph, a
// paragraph's own words before its text, groups met in a paragraph (at its start).
TEST(RtfKeptGroups, KeepsWhatOtherEditorsWroteThroughAnAdd) {
  const struct {
    std::string before, paragraph, kept;
  } kCases[] = {
      {"{\\stylesheet{\\s0\\snext0 Normal;}{\\s27\\sbasedon0 Text Body;}}", "",
       "{\\stylesheet{\\s0\\snext0 Normal;}{\\s27\\sbasedon0 Text Body;}}"},
      {"{\\info{\\title A list}{\\author Someone}{\\creatim\\yr2026\\mo12}}", "",
       "{\\info{\\title A list}{\\author Someone}{\\creatim\\yr2026\\mo12}}"},
      {"{\\*\\generator LibreOffice/7.4}", "", "{\\*\\generator LibreOffice/7.4}"},
      {"{\\*\\userprops{\\propname x}\\proptype30{\\staticval y}}", "",
       "{\\*\\userprops{\\propname x}\\proptype30{\\staticval y}}"},
      {"\\paperw11906\\margl1134\\sectd\\pgwsxn11906 ", "",
       "\\paperw11906\\margl1134\\sectd\\pgwsxn11906"},
      {"\\deflang1033\\viewkind4", "", "\\deflang1033\\viewkind4"},
      {"\\paperw11906\n{\\*\\generator LibreOffice}", "",
       "\\paperw11906{\\*\\generator LibreOffice}"},
      {"", "\\pard\\s27\\sb0\\sa283\\lang1033 ", "\\s27\\sb0\\sa283\\lang1033"},
      {"", "\\pard{\\*\\bkmkstart top}{\\*\\bkmkend top}",
       "{\\*\\bkmkstart top}{\\*\\bkmkend top}"},
      {"", "\\pard{\\*\\unknowndestination with {\\b words} and \\'e9}",
       "{\\*\\unknowndestination with {\\b words} and \\'e9}"},
  };
  for (const auto& c : kCases) {
    const std::string file = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}" + c.before + "\n" +
                             c.paragraph + "first entry\\par second entry\\par}";
    Document document = ReadRtf(file);
    document.paragraphs.insert(document.paragraphs.end() - 1,
                               Paragraph{{richtext::Run{"added entry", CharFormat{}}}, nullptr});
    const std::string rtf = WriteRtf(document);
    EXPECT_NE(rtf.find(c.kept), std::string::npos) << file << " gave " << rtf;
    const Document back = ReadRtf(rtf);
    EXPECT_EQ(back, document) << file << " gave " << rtf;
    EXPECT_EQ(back.PlainText(), "first entry\nsecond entry\nadded entry\n") << rtf;
  }
}

// A word that names a font or a colour in a paragraph's own words would name another after
// the writer numbers its tables afresh: it is not kept there.
TEST(RtfKeptGroups, DropsParagraphWordsThatNameAFontOrAColour) {
  const Document document = ReadRtf("{\\rtf1\\pard\\af1\\brdrcf2\\s3 text}");
  EXPECT_EQ(document.paragraphs[0].Format().words, "\\s3");
}

}  // namespace
}  // namespace richtext
