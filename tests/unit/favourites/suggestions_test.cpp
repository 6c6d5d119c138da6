#include "favourites/suggestions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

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

TEST(SuggestionIndex, FindsTheBetterRanksAfterTheLastRankIsFull) {
  std::vector<Suggestion> list;
  for (int i = 0; i < 10; ++i)
    list.push_back({"Other " + std::to_string(i), "https://x.test/news/" + std::to_string(i)});
  list.push_back({"Late news", "https://y.test/"});
  list.push_back({"Start", "https://news.test/"});
  const auto best = SuggestionIndex(list).Suggest("news");
  ASSERT_EQ(8u, best.size());
  EXPECT_EQ("Start", best[0].title);
  EXPECT_EQ("Late news", best[1].title);
  EXPECT_EQ("Other 5", best[7].title);
}

TEST(FoldForMatching, KeepsWhatItDoesNotKnow) {
  EXPECT_EQ("aeiou c n ss x", FoldForMatching("ÀÉÎÕÜ Ç Ñ ss x"));
  EXPECT_EQ("日本 Ωμέγα", FoldForMatching("日本 Ωμέγα"));
}

// The answers a search gets on the search's thread, in order.
class Answers {
 public:
  SuggestionSearch::Reply Reply() {
    return [this](std::vector<Suggestion> found) {
      std::lock_guard lock(mutex_);
      titles_.push_back(Titles(found));
      changed_.notify_all();
    };
  }
  // The first `count` answers; a failed assertion (and what came) when they do not come in time.
  std::vector<std::vector<std::string>> First(std::size_t count) {
    std::unique_lock lock(mutex_);
    EXPECT_TRUE(
        changed_.wait_for(lock, std::chrono::seconds(60), [&] { return titles_.size() >= count; }));
    return titles_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::vector<std::string>> titles_;
};

// A list that a test lets go when it wants to: the index made meanwhile is the old one.
class HeldList {
 public:
  SuggestionSearch::Entries Entries(std::vector<Suggestion> list) {
    return [this, list] {
      std::unique_lock lock(mutex_);
      released_.wait(lock, [&] { return free_; });
      return list;
    };
  }
  void Release() {
    std::lock_guard lock(mutex_);
    free_ = true;
    released_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool free_ = false;
};

TEST(SuggestionSearch, AnswersFromTheOldIndexWhileTheNewOneIsMadeAndThenAgainFromIt) {
  Answers answers;
  HeldList held;
  SuggestionSearch search;
  search.Search("muller", answers.Reply());  // before any index: answered once there is one
  search.Rebuild([] { return kList; });
  EXPECT_EQ(answers.First(1)[0], std::vector<std::string>{"Café Müller: the menu"});

  search.Rebuild(held.Entries({{"Café Central", "https://central.test/"}}));
  search.Search("caf", answers.Reply());
  EXPECT_EQ(answers.First(2)[1], (std::vector<std::string>{"Café Müller: the menu",
                                                           "Decomposed Cafe\xCC\x81 Ole\xCC\x81"}));
  held.Release();  // the last search, answered again
  EXPECT_EQ(answers.First(3)[2], std::vector<std::string>{"Café Central"});
}

TEST(SuggestionSearch, EndsWhileAnIndexIsBeingMade) {
  HeldList held;
  std::thread release;
  {
    SuggestionSearch search;
    search.Rebuild(held.Entries(kList));
    search.Search("cafe", [](std::vector<Suggestion>) {});
    release = std::thread([&] { held.Release(); });
  }  // waits for the index under way
  release.join();
}

}  // namespace
