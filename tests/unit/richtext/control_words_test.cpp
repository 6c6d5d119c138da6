#include "richtext/control_words.h"

#include <gtest/gtest.h>

namespace richtext {
namespace {

// Every keyword the writer spells must read back as the same keyword, or a written file would
// mean something else when read.
TEST(ControlWords, EveryWrittenSpellingReadsBackAsItsKeyword) {
  for (auto k = static_cast<int>(Keyword::kRtf); k < static_cast<int>(Keyword::kCount); ++k) {
    const auto keyword = static_cast<Keyword>(k);
    const std::string_view spelling = Spelling(keyword);
    if (spelling.empty()) continue;
    const ControlWordInfo* word = FindControlWord(spelling);
    ASSERT_NE(word, nullptr) << spelling;
    EXPECT_EQ(word->keyword, keyword) << spelling;
  }
}

TEST(ControlWords, SymbolWordsStandForTheirCharacter) {
  for (const char32_t c : {U'\t', U'\u2028'}) {
    const ControlWordInfo* word = FindControlWord(SymbolWordFor(c));
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(word->keyword, Keyword::kSymbol);
    EXPECT_EQ(word->symbol, c);
  }
}

TEST(ControlWords, LookupIsExactAndCaseSensitive) {
  EXPECT_EQ(FindControlWord("B"), nullptr);
  EXPECT_EQ(FindControlWord("pa"), nullptr);
  EXPECT_EQ(FindControlWord(""), nullptr);
  ASSERT_NE(FindControlWord("~"), nullptr);
  EXPECT_EQ(FindControlWord("~")->symbol, U'\u00A0');
}

}  // namespace
}  // namespace richtext
