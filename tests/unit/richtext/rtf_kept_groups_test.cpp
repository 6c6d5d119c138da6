// RTF kept for other editors (list tables, list texts) is written back as it came, but a
// group that the file broke off is closed: what the writer writes after it stays outside.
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

TEST(RtfKeptGroups, WritesAWholeKeptGroupAsItCame) {
  const Document document = ReadRtf(
      "{\\rtf1{\\*\\listtable{\\list{\\listlevel{\\leveltext \\'01\\u8226 ?;}}\\listid1}}"
      "\\pard{\\listtext \\'95\\tab}item\\par}");
  const std::string rtf = WriteRtf(document);
  EXPECT_NE(
      rtf.find("{\\*\\listtable {\\list {\\listlevel {\\leveltext \\'01\\u8226 ?;}}\\listid1 }}"),
      std::string::npos)
      << rtf;
  EXPECT_NE(rtf.find("{\\listtext \\'95\\tab }"), std::string::npos) << rtf;
}

}  // namespace
}  // namespace richtext
