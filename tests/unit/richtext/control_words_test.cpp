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

// Names are told apart by their first eight bytes and their length before the rest is
// compared: words that share a beginning, or that begin another word, must still each find
// themselves, and near misses nothing.
TEST(ControlWords, WordsSharingTheirBeginningEachFindThemselves) {
  const struct {
    std::string_view name;
    Keyword keyword;
  } kWords[] = {
      {"password", Keyword::kSkippedDestination},
      {"passwordhash", Keyword::kSkippedDestination},
      {"writereservation", Keyword::kSkippedDestination},
      {"writereservhash", Keyword::kSkippedDestination},
      {"ulthdash", Keyword::kUnderline},
      {"ulthdashd", Keyword::kUnderline},
      {"ulthdashdd", Keyword::kUnderline},
      {"listoverridetable", Keyword::kKeptListTable},
      {"listtable", Keyword::kKeptListTable},
      {"pn", Keyword::kSkippedDestination},
      {"pntext", Keyword::kListText},
      {"p", Keyword::kUnknown},
      {"passwordhasx", Keyword::kUnknown},
      {"writereservhasg", Keyword::kUnknown},
      {"writereservatioN", Keyword::kUnknown},
      {"ulthdashdx", Keyword::kUnknown},
      {"ulthdas", Keyword::kUnknown},
      {"listoverridetablex", Keyword::kUnknown},
  };
  for (const auto& [name, keyword] : kWords) {
    const ControlWordInfo* word = FindControlWord(name);
    if (keyword == Keyword::kUnknown) {
      EXPECT_EQ(word, nullptr) << name;
      continue;
    }
    ASSERT_NE(word, nullptr) << name;
    EXPECT_EQ(word->name, name);
    EXPECT_EQ(word->keyword, keyword) << name;
  }
}

}  // namespace
}  // namespace richtext
