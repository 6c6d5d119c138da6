/*
 * Checks how typed text is matched against favourites and in what order the matches come back,
 * first on the index itself and then on the search that answers from another thread. Index tests
 * compare titles in order, for small tables and for thousands of generated entries, where a plain
 * scan of the whole list gives the expected answer. Search tests control timing with two helpers:
 * one collects answers and wakes the waiting test, the other holds back a new list until released.
 * Both must outlive the search that calls into them, so the tests declare them first.
 */
#include "favourites/suggestions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>

namespace {

// Order matters: entries of equal rank come back in list order, and the append test splits the
// list after the third. The last title writes its accents as separate combining characters, unlike
// the others, so both forms must fold to the same letters.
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
  // "Late" is last in the list yet takes the first place; page 0 to page 6 fill the other seven.
  ASSERT_EQ(8u, best.size());
  EXPECT_EQ("Late", best[0].title);
  EXPECT_EQ("page 6", best[7].title);
  EXPECT_EQ("https://page.test/", best[0].address);
}

TEST(SuggestionIndex, FindsTheBetterRanksAfterTheLastRankIsFull) {
  std::vector<Suggestion> list;
  // These ten match only inside the address, and there are more of them than the eight places. The
  // two better entries follow them, so a scan that stopped at eight matches would miss both. Other
  // 0 to Other 5 take the six places left.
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

TEST(SuggestionIndex, FindsTitleWordsThatStartWithPunctuationOrHoldIt) {
  const SuggestionIndex index({{"x-ray notes", "https://a.test/"},
                               {"the (draft) plan", "https://b.test/"},
                               {"Plan(draft)", "https://c.test/(draft)"},
                               {"nothing", "https://d.test/x-ray"}});
  // A bracket after a blank starts a word; in "Plan(draft)" it follows a letter, so that title
  // counts only as containing the text.
  EXPECT_EQ((std::vector<std::string>{"the (draft) plan", "Plan(draft)"}),
            Titles(index.Suggest("(draft)")));
  EXPECT_EQ((std::vector<std::string>{"x-ray notes", "nothing"}), Titles(index.Suggest("x-ray")));
  // "ray" starts a word because a hyphen precedes it. The entry "nothing" has it in the address
  // but lacks "notes".
  EXPECT_EQ((std::vector<std::string>{"x-ray notes"}), Titles(index.Suggest("ray notes")));
}

// The rules said plainly, every entry looked at: what the index must give for any list.
std::vector<Suggestion> EveryEntryRanked(const std::vector<Suggestion>& list,
                                         const std::vector<std::string>& words,
                                         const std::string& text) {
  // Each occurrence is tried, since the first may lie inside a word: for "news" in "onenews news"
  // the match at 3 fails and the one at 8 counts. The cast keeps isalnum defined for bytes above
  // 127.
  const auto startsAWord = [](const std::string& title, const std::string& word) {
    for (std::size_t at = title.find(word); at != std::string::npos; at = title.find(word, at + 1))
      if (at == 0 || !std::isalnum(static_cast<unsigned char>(title[at - 1]))) return true;
    return false;
  };
  // Rank 0 takes addresses that start with the whole text, rank 1 entries where each typed word
  // starts a word of the title, rank 2 the other matches.
  std::vector<Suggestion> ranks[3];
  for (const Suggestion& entry : list) {
    const std::string title = FoldForMatching(entry.title),
                      address = FoldForMatching(entry.address);
    // Expects "://" in the address, which the generated ones have because each begins with
    // parts[4], parts[5] or parts[6]. Without it, npos + 3 would wrap round to 2.
    std::string proper = address.substr(address.find("://") + 3);
    if (proper.starts_with("www.")) proper.erase(0, 4);
    bool every = true, titled = true;
    for (const std::string& word : words) {
      every = every &&
              (title.find(word) != std::string::npos || address.find(word) != std::string::npos);
      titled = titled && startsAWord(title, word);
    }
    if (address.starts_with(text) || proper.starts_with(text))
      ranks[0].push_back(entry);
    else if (every)
      ranks[titled ? 1 : 2].push_back(entry);
  }
  std::vector<Suggestion> best;
  for (const auto& rank : ranks)
    for (const Suggestion& entry : rank)
      if (best.size() < 8) best.push_back(entry);
  return best;
}

// Lists whose words come in every place, so that each rank fills early, late or not at all.
TEST(SuggestionIndex, GivesWhatEveryEntryRankedGivesForLongLists) {
  const char* const parts[] = {"news", "new", "snow", "one", "https://", "http://www.", "ftp://",
                               "a",    "-",   " ",    "/",   ".test",    "one-news",    "x"};
  // The fixed seed gives the same numbers on each run, so a failure can be repeated.
  std::mt19937 random(7);
  std::vector<Suggestion> list;
  const auto text = [&](int parts_) {
    std::string made;
    for (int i = 0; i < parts_; ++i) made += parts[random() % std::size(parts)];
    return made;
  };
  for (int i = 0; i < 3000; ++i)
    list.push_back({text(3), std::string(parts[4 + random() % 3]) + text(3)});
  const SuggestionIndex index(list);
  // These texts are lower case ASCII because the plain scan folds the entries but not what is
  // typed.
  for (const std::string typed :
       {"news", "new", "ne", "n", "one news", "news one snow", "-news", "a/", "x one", "ftp",
        "https://new", "http://www.", "www.news", "/", "one-new", "nothing", "s one"}) {
    std::vector<std::string> words;
    for (std::size_t at = 0, end; at < typed.size(); at = end + 1) {
      // For the last word find gives npos and end becomes the size, so the next start lies past
      // the end and the loop stops. Two blanks in a row would make an empty word; these texts have
      // none.
      end = std::min(typed.find(' ', at), typed.size());
      words.push_back(typed.substr(at, end - at));
    }
    EXPECT_EQ(Titles(EveryEntryRanked(list, words, typed)), Titles(index.Suggest(typed))) << typed;
  }
}

TEST(SuggestionIndex, RanksAnAddressWithABlankThatStartsWithTheWordsFirst) {
  // Only "late" has an address that starts with the text. "my notes" has both words in its title,
  // and "other" has them only inside its address, and not joined by a blank.
  const SuggestionIndex index({{"my notes", "file:///home/my notes.txt"},
                               {"other", "file:///home/my%20notes.txt"},
                               {"late", "my notes/x"}});
  EXPECT_EQ((std::vector<std::string>{"late", "my notes", "other"}),
            Titles(index.Suggest("my notes")));
}

TEST(SuggestionIndex, FindsAppendedEntriesAsIfTheyHadBeenThereFromTheStart) {
  std::vector<Suggestion> first(kList.begin(), kList.begin() + 3);
  SuggestionIndex index(first);
  index.Append({kList.begin() + 3, kList.end()});
  const SuggestionIndex whole(kList);
  for (const char* typed : {"exam", "cafe", "ole", "counter 8080", "ample", "http://127", "zurich"})
    EXPECT_EQ(Titles(whole.Suggest(typed)), Titles(index.Suggest(typed))) << typed;
}

TEST(SuggestionIndex, StopsBeingMadeWhenAsked) {
  const std::atomic<bool> stop = true;
  EXPECT_THROW(SuggestionIndex(kList, &stop), SuggestionIndex::Stopped);
}

TEST(FoldForMatching, KeepsWhatItDoesNotKnow) {
  EXPECT_EQ("aeiou c n ss x", FoldForMatching("ÀÉÎÕÜ Ç Ñ ss x"));
  EXPECT_EQ("日本 Ωμέγα", FoldForMatching("日本 Ωμέγα"));
}

// The answers a search gets on the search's thread, in order.
class Answers {
 public:
  // The function runs on the search's thread; the lock guards titles_ against the test thread
  // waiting in First or Gives.
  SuggestionSearch::Reply Reply() {
    return [this](std::vector<Suggestion> found) {
      std::lock_guard lock(mutex_);
      titles_.push_back(Titles(found));
      changed_.notify_all();
    };
  }
  // The first `count` answers; a failed assertion (and what came) when they do not come in time.
  std::vector<std::vector<std::string>> First(std::size_t count) {
    // All answers so far are returned, which may be more than count. wait_for gives up the lock
    // while it waits, so that Reply can add to them.
    std::unique_lock lock(mutex_);
    EXPECT_TRUE(
        changed_.wait_for(lock, std::chrono::seconds(60), [&] { return titles_.size() >= count; }));
    return titles_;
  }
  // Whether an answer gives `titles` before long, as the last answers that come do.
  bool Gives(const std::vector<std::string>& titles) {
    // The match may be any of the answers, since timing decides how many come before it.
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60), [&] {
      return std::find(titles_.begin(), titles_.end(), titles) != titles_.end();
    });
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
    // The list is copied into the function, which blocks its caller until Release. After that
    // free_ stays true, so later calls pass at once.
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
  // The new list is still held back, so only the old index can answer this.
  search.Search("caf", answers.Reply());
  EXPECT_EQ(answers.First(2)[1], (std::vector<std::string>{"Café Müller: the menu",
                                                           "Decomposed Cafe\xCC\x81 Ole\xCC\x81"}));
  held.Release();  // the last search, answered again
  EXPECT_EQ(answers.First(3)[2], std::vector<std::string>{"Café Central"});
}

TEST(SuggestionSearch, SuggestsAnAddedEntryFromTheNextSearchWithoutARebuild) {
  Answers answers;
  SuggestionSearch search;
  search.Rebuild([] { return kList; });
  search.Search("zurich", answers.Reply());
  answers.First(1);
  search.Append({{"Zürich by night", "https://night.test/"}});
  search.Search("zurich", answers.Reply());
  EXPECT_TRUE(answers.Gives({"Weather in Zürich", "Zürich by night"}));
}

TEST(SuggestionSearch, AddsWhatWasAddedDuringARebuildToItsIndex) {
  Answers answers;
  HeldList held;
  SuggestionSearch search;
  search.Rebuild([] { return kList; });
  search.Search("zurich", answers.Reply());
  answers.First(1);
  search.Rebuild(held.Entries({{"Zürich old town", "https://old.test/"}}));
  search.Append({{"Zürich by night", "https://night.test/"}});  // after the list was read
  held.Release();
  search.Search("zurich", answers.Reply());
  // "Weather in Zürich" is absent from the expected titles, so no answer from the old index fits,
  // only one from the new index with the added entry in it.
  EXPECT_TRUE(answers.Gives({"Zürich old town", "Zürich by night"}));
}

TEST(SuggestionSearch, EndsWhileAnIndexIsBeingMade) {
  HeldList held;
  std::thread release;
  {
    SuggestionSearch search;
    search.Rebuild(held.Entries(kList));
    search.Search("cafe", [](std::vector<Suggestion>) {});
    // This thread has to start before the block ends: the search's destructor waits for the held
    // list, which nothing else would release.
    release = std::thread([&] { held.Release(); });
  }  // waits for the index under way
  release.join();
}

}  // namespace
