// Fields: a named link's address and any other field's instruction survive a read and a
// write; the result is the text shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "richtext/field.h"
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"

namespace richtext {
namespace {

// Wraps a body in a header with code page 1252 and three fonts, so a case can switch charset: \'e9
// reads as U+00E9 by default, but \'cf after \f1, whose charset is 204, reads as U+041F.
std::string Rtf(std::string_view body) {
  return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}"
         "{\\f1\\fnil\\fcharset204 Cyr;}{\\f2\\fnil\\fcharset128 Gothic;}}" +
         std::string(body) + "}";
}

// What a read gives: the text, and per field its instruction and the text of its result.
struct FieldSeen {
  std::string instruction;
  std::string result;
  bool operator==(const FieldSeen&) const = default;
};

// Rebuilds each field's result from the runs that point to it. Pieces in different paragraphs are
// joined by one line break, however many paragraphs lie between them.
std::vector<FieldSeen> FieldsOf(const Document& document) {
  std::vector<FieldSeen> seen;
  for (const Field& field : document.fields) seen.push_back({field.instruction, ""});
  for (std::size_t p = 0; p < document.paragraphs.size(); ++p) {
    bool first = true;
    for (const Run& run : document.paragraphs[p].runs) {
      if (run.field == 0) continue;
      // Run numbers count from 1, with 0 for no field, so field 1 is at index 0. A number past the
      // list makes at() throw.
      std::string& result = seen.at(run.field - 1).result;
      if (first && p > 0 && !result.empty()) result += '\n';
      first = false;
      result += run.text;
    }
  }
  return seen;
}

void PrintTo(const FieldSeen& f, std::ostream* out) {
  *out << "{" << f.instruction << " | " << f.result << "}";
}

struct ReadCase {
  const char* name;
  std::string rtf;
  std::string text;
  std::vector<FieldSeen> fields;
};

// Four backslashes in a literal are two in the RTF and one in the instruction. A nested field cuts
// the outer one in two, so x, 1, y gives three entries, the first and last with the same
// instruction. A field without a result is dropped together with its instruction.
const std::vector<ReadCase> kReadCases = {
    {"named link",
     Rtf("see {\\field{\\*\\fldinst HYPERLINK \"a.html\"}{\\fldrslt Page A here}} now"),
     "see Page A here now",
     {{"HYPERLINK \"a.html\"", "Page A here"}}},
    {"as LibreOffice writes it",
     Rtf("{\\field{\\*\\fldinst HYPERLINK \"https://example.com/a\" }{\\fldrslt {\\ul\\ulc0 "
         "Example}}}"),
     "Example",
     {{"HYPERLINK \"https://example.com/a\" ", "Example"}}},
    {"as Word writes it, switches as text",
     Rtf("{\\field{\\*\\fldinst {\\rtlch\\fcs1 \\af0 HYPERLINK \"http://x.org/\" \\\\l \"top\" "
         "\\\\o \"Tip\"}}{\\fldrslt {\\cs15\\ul\\cf2 x}}}"),
     "x",
     {{"HYPERLINK \"http://x.org/\" \\l \"top\" \\o \"Tip\"", "x"}}},
    {"switches as control words",
     Rtf("{\\field{\\*\\fldinst HYPERLINK \"x\" \\l \"b\"}{\\fldrslt y}}"),
     "y",
     {{"HYPERLINK \"x\" \\l \"b\"", "y"}}},
    {"instruction in pieces and groups",
     Rtf("{\\field{\\*\\fldinst{HYPER}{LINK \"a\"}}{\\fldrslt r}}"),
     "r",
     {{"HYPERLINK \"a\"", "r"}}},
    {"instruction through the code page and unicode",
     Rtf("{\\field{\\*\\fldinst HYPERLINK \"caf\\'e9\\u8364?\\f1 \\'cf\"}{\\fldrslt r}}"),
     "r",
     {{"HYPERLINK \"caf\u00E9\u20AC\u041F\"", "r"}}},
    {"other fields keep their code",
     Rtf("p. {\\field{\\*\\fldinst PAGE \\\\* MERGEFORMAT}{\\fldrslt 3}}"),
     "p. 3",
     {{"PAGE \\* MERGEFORMAT", "3"}}},
    {"result over two paragraphs",
     Rtf("{\\field{\\*\\fldinst HYPERLINK \"a\"}{\\fldrslt one\\par two}} after"),
     "one\ntwo after",
     {{"HYPERLINK \"a\"", "one\ntwo"}}},
    {"formats inside the result",
     Rtf("{\\field{\\*\\fldinst HYPERLINK \"a\"}{\\fldrslt {\\b bold}{\\i it}\\plain plain}}"),
     "bolditplain",
     {{"HYPERLINK \"a\"", "bolditplain"}}},
    {"two links side by side to one address",
     Rtf("{\\field{\\*\\fldinst HYPERLINK \"a\"}{\\fldrslt one}}"
         "{\\field{\\*\\fldinst HYPERLINK \"a\"}{\\fldrslt two}}"),
     "onetwo",
     {{"HYPERLINK \"a\"", "one"}, {"HYPERLINK \"a\"", "two"}}},
    {"a field inside a result splits it",
     Rtf("{\\field{\\*\\fldinst HYPERLINK \"a\"}{\\fldrslt x{\\field{\\*\\fldinst PAGE}"
         "{\\fldrslt 1}}y}}"),
     "x1y",
     {{"HYPERLINK \"a\"", "x"}, {"PAGE", "1"}, {"HYPERLINK \"a\"", "y"}}},
    {"a field without a result leaves nothing",
     Rtf("a{\\field{\\*\\fldinst HYPERLINK \"a\"}}b"),
     "ab",
     {}},
    {"an instruction outside a field is skipped",
     Rtf("a{\\*\\fldinst HYPERLINK \"a\"}b"),
     "ab",
     {}},
    {"a result outside a field is plain text", Rtf("a{\\fldrslt b}"), "ab", {}},
    {"unknown destinations inside the instruction are skipped",
     Rtf("{\\field{\\*\\fldinst HYPERLINK {\\*\\datafield 0a0b}\"a\"}{\\fldrslt r}}"),
     "r",
     {{"HYPERLINK \"a\"", "r"}}},
};

TEST(RtfFields, ReadKeepsInstructionAndResult) {
  for (const ReadCase& c : kReadCases) {
    const Document document = ReadRtf(c.rtf);
    EXPECT_EQ(document.PlainText(), c.text) << c.name;
    EXPECT_EQ(FieldsOf(document), c.fields) << c.name;
    // Comparing whole documents also covers what FieldsOf leaves out, such as the formats of the
    // runs.
    EXPECT_EQ(ReadRtf(WriteRtf(document)), document) << c.name;
  }
}

TEST(RtfFields, WritesAHyperlinkAsTheSameField) {
  Document document;
  document.fields.push_back({"HYPERLINK \"a.html\""});
  document.paragraphs[0].runs.push_back({"Page A here", CharFormat{}, 1});
  const std::string rtf = WriteRtf(document);
  EXPECT_NE(rtf.find("{\\field{\\*\\fldinst HYPERLINK \"a.html\"}{\\fldrslt"), std::string::npos)
      << rtf;
  // The two braces close the result and then the field, so nothing may be written between the text
  // and them.
  EXPECT_NE(rtf.find("Page A here}}"), std::string::npos) << rtf;
}

// Builds exactly the given paragraphs, without the one a new Document starts with. It does not
// normalize, so the runs keep the field numbers the caller wrote, even out of order.
Document WithFields(std::vector<std::vector<Run>> paragraphs, std::vector<Field> fields) {
  Document document;
  document.paragraphs.clear();
  for (auto& runs : paragraphs) {
    Paragraph& paragraph = document.paragraphs.emplace_back();
    for (Run& run : runs) paragraph.runs.push_back(std::move(run));
  }
  document.fields = std::move(fields);
  return document;
}

// Each document must already be in the form a read gives, with its fields numbered in text order,
// or the comparison would fail. The cases include a field reaching across empty paragraphs and two
// neighbouring fields with equal instructions, which must stay two.
TEST(RtfFields, RoundTripKeepsEveryFieldWhereItWas) {
  CharFormat bold;
  bold.bold = true;
  CharFormat cyrillic;
  cyrillic.fontName = "Cyr";
  cyrillic.charset = 204;
  // Braces and backslashes have a meaning in RTF, so they come back only if the writer escapes
  // them.
  const Field link{"HYPERLINK \"https://example.com/\" \\l \"top\" \\o \"Tip; {x} \\\\\""};
  const std::vector<Document> documents = {
      WithFields({{{"a", {}, 1}}}, {link}),
      WithFields({{{"before ", bold}, {"link", {}, 1}, {" after", bold}}}, {link}),
      WithFields({{{"in bold", bold, 1}, {"plain", {}, 1}}, {{"next", bold, 1}}}, {link}),
      WithFields({{{"over", {}, 1}}, {}, {}, {{"gaps", {}, 1}, {"out", {}}}}, {link}),
      WithFields({{{"one", {}, 1}, {"two", {}, 2}}}, {link, link}),
      WithFields({{{"\u041F", cyrillic, 1}}}, {{"HYPERLINK \"\u041F\u00E9\u3042\U0001F600\""}}),
      WithFields({{{"x", {}, 1}}}, {{""}}),
      WithFields({{{"x", {}, 1}}}, {{"FORMTEXT \ttab\u2028line\r\n"}}),
      WithFields({{{"end", {}, 1}}, {}}, {link}),
  };
  for (const Document& document : documents) {
    EXPECT_EQ(ReadRtf(WriteRtf(document)), document) << WriteRtf(document);
  }
}

// Fields are renumbered by first use in the text: "b" comes first, so B goes from 2 to 1 and A
// from 1 to 2. "b2" is cut off from "b" by other runs, so it gets its own copy of B as field 3.
// The unused field is dropped, and 9, past the three fields, becomes 0 while the run keeps its
// text.
TEST(DocumentFields, NormalizeNumbersFieldsInOrderAndSplitsInterruptedOnes) {
  Document document =
      WithFields({{{"b", {}, 2}, {"x", {}}, {"a", {}, 1}, {"y", {}}, {"b2", {}, 2}}},
                 {{"A"}, {"B"}, {"unused"}});
  document.paragraphs[0].runs.push_back({"bad", {}, 9});
  document.Normalize();
  const Document expected =
      WithFields({{{"b", {}, 1}, {"x", {}}, {"a", {}, 2}, {"y", {}}, {"b2", {}, 3}, {"bad", {}}}},
                 {{"B"}, {"A"}, {"B"}});
  Document mergedTail = expected;
  mergedTail.Normalize();  // "y", "b2"... stay apart; "bad" lost its field
  EXPECT_EQ(document, expected);
  EXPECT_EQ(mergedTail, expected);
}

// Merging goes by field number, not by instruction: "a" and "b" share field 1 and become "ab",
// while "c" stays apart although its field has the same instruction.
TEST(DocumentFields, NormalizeMergesOnlyRunsOfOneField) {
  Document document = WithFields({{{"a", {}, 1}, {"b", {}, 1}, {"c", {}, 2}}}, {{"X"}, {"X"}});
  document.Normalize();
  ASSERT_EQ(document.paragraphs[0].runs.size(), 2u);
  EXPECT_EQ(document.paragraphs[0].runs[0].text, "ab");
  EXPECT_EQ(document.fields.size(), 2u);
}

struct LinkCase {
  const char* instruction;
  // No value means the instruction is not a hyperlink at all; an empty string means a hyperlink
  // without an address.
  std::optional<std::string> target;
  std::string tooltip;
};

const std::vector<LinkCase> kLinkCases = {
    {"HYPERLINK \"a.html\"", "a.html", ""},
    {"  hyperlink   https://x.org/  ", "https://x.org/", ""},
    {"HYPERLINK \"http://x.org/\" \\l \"top\" \\o \"A tip\"", "http://x.org/#top", "A tip"},
    {"HYPERLINK \\l \"bookmark\"", "#bookmark", ""},
    {"HYPERLINK \"C:\\\\dir\\\\f.html\" \\t \"_blank\" \\m \\n", "C:\\dir\\f.html", ""},
    {"HYPERLINK \"say \\\"hi\\\"\"", "say \"hi\"", ""},
    {"HYPERLINK \"unterminated", "unterminated", ""},
    {"HYPERLINK", "", ""},
    {"HYPERLINK \\o", "", ""},
    {"PAGE", std::nullopt, ""},
    {"", std::nullopt, ""},
    {"HYPERLINKS \"a\"", std::nullopt, ""},
    {"\\l HYPERLINK", std::nullopt, ""},
};

TEST(Hyperlink, ParsesTheTargetAndSwitches) {
  for (const LinkCase& c : kLinkCases) {
    const std::optional<Hyperlink> link = ParseHyperlink(c.instruction);
    // Stops the test at the first mismatch, so past the check below a link also means c.target has
    // a value to dereference.
    ASSERT_EQ(link.has_value(), c.target.has_value()) << c.instruction;
    if (!link) continue;
    EXPECT_EQ(link->Target(), *c.target) << c.instruction;
    EXPECT_EQ(link->tooltip, c.tooltip) << c.instruction;
  }
}

}  // namespace
}  // namespace richtext
