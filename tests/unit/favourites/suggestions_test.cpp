#include "favourites/suggestions.h"

#include <gtest/gtest.h>

namespace {

const std::vector<Suggestion> kList = {
    {"Weather in Zürich", "https://weather.test/zurich"},                 // 0
    {"Café Müller: the menu", "https://cafe-muller.test/menu"},           // 1
    {"Example domain", "https://www.example.com/"},                       // 2
    {"Notes on examples", "https://notes.test/examples"},                 // 3
    {"Counterexample", "http://127.0.0.1:8080/counter"},                  // 4
    {"ÉCOLE Œuvre", "https://ecole.test/"},                               // 5
    {"Decomposed Cafe\xCC\x81 Ole\xCC\x81", "https://decomposed.test/"},  // 6
};

std::vector<std::string> Titles(const std::vector<Suggestion>& suggestions) {
  std::vector<std::string> titles;
  for (const auto& s : suggestions) titles.push_back(s.title);
  return titles;
}

struct Case {
  const char* typed;
  std::vector<std::string> titles;  // best first
};

class SuggestTest : public testing::TestWithParam<Case> {};

TEST_P(SuggestTest, GivesTheMatchingEntriesBestFirst) {
  const SuggestionIndex index(kList);
  EXPECT_EQ(GetParam().titles, Titles(index.Suggest(GetParam().typed)));
}

INSTANTIATE_TEST_SUITE_P(
    Table, SuggestTest,
    testing::Values(Case{"", {}}, Case{"   ", {}},
                    // Case and accents are ignored, in the entry and in what is typed.
                    Case{"zurich", {"Weather in Zürich"}}, Case{"ZÜRICH", {"Weather in Zürich"}},
                    Case{"muller cafe", {"Café Müller: the menu"}},
                    Case{"école œuvre", {"ÉCOLE Œuvre"}},
                    Case{"cafe ole", {"Decomposed Cafe\xCC\x81 Ole\xCC\x81"}},
                    // Every word, in any order, in the title or the address.
                    Case{"menu cafe", {"Café Müller: the menu"}},
                    Case{"weather zurich in", {"Weather in Zürich"}},
                    Case{"counter 8080", {"Counterexample"}}, Case{"menu weather", {}},
                    // The address's start first (scheme and www. left out), then title words, then
                    // the rest, in the list's order within each.
                    Case{"exam", {"Example domain", "Notes on examples", "Counterexample"}},
                    Case{"example.com", {"Example domain"}}, Case{"http://127", {"Counterexample"}},
                    Case{"notes ex", {"Notes on examples"}},
                    Case{"ample", {"Example domain", "Notes on examples", "Counterexample"}}));

TEST(SuggestionIndex, RanksTheAddressStartAboveAnEarlierTitleWord) {
  const SuggestionIndex index({{"Docs about rust", "https://a.test/"},
                               {"Something", "https://b.test/x-docs"},
                               {"Other", "https://docs.test/"}});
  EXPECT_EQ((std::vector<std::string>{"Other", "Docs about rust", "Something"}),
            Titles(index.Suggest("docs")));
}

TEST(SuggestionIndex, GivesEightAtMostAndTheBestOnesOfAll) {
  std::vector<Suggestion> list;
  for (int i = 0; i < 20; ++i) list.push_back({"page " + std::to_string(i), "https://x.test/"});
  list.push_back({"Late", "https://page.test/"});  // the address starts with the text
  const SuggestionIndex index(list);
  const auto best = index.Suggest("page");
  ASSERT_EQ(8u, best.size());
  EXPECT_EQ("Late", best[0].title);
  EXPECT_EQ("page 6", best[7].title);
  EXPECT_EQ("https://page.test/", best[0].address);
}

TEST(FoldForMatching, KeepsWhatItDoesNotKnow) {
  EXPECT_EQ("aeiou c n ss x", FoldForMatching("ÀÉÎÕÜ Ç Ñ ss x"));
  EXPECT_EQ("日本 Ωμέγα", FoldForMatching("日本 Ωμέγα"));
}

}  // namespace
