// RTF kept for other editors (list tables, list texts, pictures, objects, table rows) is
// written back as it came, but a group that the file broke off is closed: what the writer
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

}  // namespace
}  // namespace richtext
