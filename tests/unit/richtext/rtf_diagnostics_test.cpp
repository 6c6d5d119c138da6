// What the reader reports beside the document: the problem, and where the file has it.
#include "richtext/rtf_diagnostics.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "richtext/rtf_reader.h"

namespace richtext {

// For gtest: a diagnostic as "bad-hex at 7".
void PrintTo(const RtfDiagnostic& diagnostic, std::ostream* out) {
  *out << ToString(diagnostic);
}

namespace {

// A problem expected where `at` first occurs in the file, or at its end for kEnd.
struct Expected {
  RtfProblem problem;
  std::string_view at;
};
// Compared by its characters, so a case cannot use this same text as a fragment to look for.
constexpr std::string_view kEnd = "<end>";

struct DiagnosticsCase {
  const char* name;
  std::string rtf;
  // In the order the reader reports them, since the lists are compared element by element.
  std::vector<Expected> expected;
};

// Where a fragment occurs twice, its first place counts: the unknown code page meets \'e9 in two
// paragraphs and is reported once. Undecodable bytes are reported where their text begins, at the
// a before \'c3. The \fs parameters sit on either side of the 32-bit limits, and 1114112 is 110000
// in hex, one past the last code point. The pair -10179 and -8694 becomes D83D and DE0A once 65536
// is added, the halves of U+1F60A.
const std::vector<DiagnosticsCase> kCases = {
    {"a sound file",
     "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red1\\green2\\blue3;}\\f0\\cf1 a}",
     {}},
    {"blanks and NUL after the end", std::string("{\\rtf1 a}\r\n \0", 13), {}},
    {"text after the end", "{\\rtf1 a}}b", {{RtfProblem::kTextAfterEnd, "}b"}}},
    {"the end inside groups", "{\\rtf1{\\b a", {{RtfProblem::kUnclosedGroup, kEnd}}},
    {"a bad hex escape", "{\\rtf1 a\\'zzb}", {{RtfProblem::kBadHex, "\\'zz"}}},
    {"a hex escape the end cuts",
     "{\\rtf1 a\\'",
     {{RtfProblem::kCutOff, "\\'"}, {RtfProblem::kUnclosedGroup, kEnd}}},
    {"binary data the whole length", "{\\rtf1 a\\bin2 xy}", {}},
    {"binary data the end cuts",
     "{\\rtf1 a\\bin5 xy}",
     {{RtfProblem::kCutOff, "\\bin"}, {RtfProblem::kUnclosedGroup, kEnd}}},
    {"the largest parameters", "{\\rtf1\\fs2147483647 a\\fs-2147483648 b}", {}},
    {"parameters past 32 bits",
     "{\\rtf1\\fs2147483648 a\\fs-2147483649 b}",
     {{RtfProblem::kBadParameter, "\\fs2"}, {RtfProblem::kBadParameter, "\\fs-"}}},
    {"a UTF-16 pair", "{\\rtf1\\u-10179?\\u-8694?}", {}},
    {"a low half alone", "{\\rtf1 a\\u-8694?b}", {{RtfProblem::kLoneSurrogate, "\\u"}}},
    {"a high half before text", "{\\rtf1\\u-10179?b}", {{RtfProblem::kLoneSurrogate, "\\u"}}},
    {"\\u out of range", "{\\rtf1\\u1114112?}", {{RtfProblem::kBadParameter, "\\u"}}},
    {"an unknown destination kept in the text", "{\\rtf1{\\*\\zzz x}a}", {}},
    {"an unknown destination skipped in the font table",
     "{\\rtf1{\\fonttbl{\\f0{\\*\\zzz x}Arial;}}\\f0 a}",
     {{RtfProblem::kUnknownDestination, "\\zzz"}}},
    {"\\* before text", "{\\rtf1{\\* b}c}", {{RtfProblem::kStarWithoutWord, "\\*"}}},
    {"a font and a colour the tables lack",
     "{\\rtf1{\\colortbl;\\red1;}\\f3 a\\cf2 b\\cf0 c}",
     {{RtfProblem::kUnknownFont, "\\f3"}, {RtfProblem::kUnknownColour, "\\cf2"}}},
    {"a field whose result is empty",
     "{\\rtf1{\\field{\\*\\fldinst X}{\\fldrslt }}a}",
     {{RtfProblem::kFieldWithoutResult, "\\field"}}},
    {"a fallback a brace ends", "{\\rtf1{\\uc2\\u233 a}b}", {{RtfProblem::kShortFallback, "}b"}}},
    {"a negative \\uc", "{\\rtf1\\uc-1\\u233 a}", {{RtfProblem::kBadParameter, "\\uc"}}},
    {"a code page iconv does not know",
     "{\\rtf1\\ansicpg99999 \\'e9a\\par\\'e9}",
     {{RtfProblem::kUnknownCodepage, "\\'e9"}}},
    {"bytes UTF-8 does not decode",
     "{\\rtf1\\ansicpg65001 a\\'c3}",
     {{RtfProblem::kUndecodableBytes, "a\\'c3"}}},
};

class RtfDiagnosticsTest : public testing::TestWithParam<DiagnosticsCase> {};

TEST_P(RtfDiagnosticsTest, NamesTheProblemWhereItIs) {
  const DiagnosticsCase& test = GetParam();
  RtfDiagnostics expected;
  // A fragment missing from the file gives npos, so a mistyped case fails instead of passing
  // unnoticed.
  for (const Expected& e : test.expected)
    expected.push_back({e.problem, e.at == kEnd ? test.rtf.size() : test.rtf.find(e.at)});
  RtfDiagnostics diagnostics;
  const Document document = ReadRtf(test.rtf, diagnostics);
  EXPECT_EQ(diagnostics, expected);
  EXPECT_EQ(document, ReadRtf(test.rtf));  // the same document either way
}

// The names must stay distinct once punctuation has become underscores, or gtest refuses them.
INSTANTIATE_TEST_SUITE_P(Cases, RtfDiagnosticsTest, testing::ValuesIn(kCases), [](const auto& p) {
  std::string name;
  for (const char ch : std::string(p.param.name))
    name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
});

TEST(RtfDiagnostics, NestingIsNotedWhereItFirstPassesTheLimit) {
  // The opening {\rtf1 is itself one group, so depth - 1 more braces give depth in all.
  const auto nested = [](std::size_t depth) {
    return "{\\rtf1" + std::string(depth - 1, '{') + "a" + std::string(depth, '}');
  };
  RtfDiagnostics diagnostics;
  ReadRtf(nested(kMaxRtfGroupDepth), diagnostics);
  EXPECT_EQ(diagnostics, RtfDiagnostics{});
  ReadRtf(nested(kMaxRtfGroupDepth + 5), diagnostics);
  // The opening takes offsets 0 to 5, so the brace that opens group n sits at n + 4; the first one
  // too deep is group kMaxRtfGroupDepth + 1, at 5 + kMaxRtfGroupDepth. Five groups pass the limit,
  // yet one entry is expected.
  EXPECT_EQ(diagnostics, (RtfDiagnostics{{RtfProblem::kNestingTooDeep, 5 + kMaxRtfGroupDepth}}));
}

TEST(RtfDiagnostics, AreBoundedHoweverManyTheFileHas) {
  std::string rtf = "{\\rtf1 ";
  // There must be more bad escapes than kMaxRtfDiagnostics, or the bound is never put to the test.
  for (int i = 0; i < 5000; ++i) rtf += "\\'zz";
  rtf += "}";
  RtfDiagnostics diagnostics;
  ReadRtf(rtf, diagnostics);
  // Asserted first, as front() on an empty list is undefined. Position 7 is the first escape,
  // right after the seven characters of the opening and its blank, so the earliest report is kept.
  ASSERT_EQ(diagnostics.size(), kMaxRtfDiagnostics);
  EXPECT_EQ(diagnostics.front(), (RtfDiagnostic{RtfProblem::kBadHex, 7}));
}

}  // namespace
}  // namespace richtext
