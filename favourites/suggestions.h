// The favourites the address box suggests for what is typed: entries whose title or address
// holds every typed word, case and accents ignored, best first. No toolkit: the favourites
// window hands the entries in.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct Suggestion {
  std::string title;    // UTF-8
  std::string address;  // as the list holds it

  bool operator==(const Suggestion&) const = default;
};

// Lower case, without accents: ASCII and the Latin letters (U+00C0 to U+017F) as their base
// letters, combining accents dropped; anything else unchanged.
std::string FoldForMatching(std::string_view text);

// The entries folded once, so each key searches one block of text.
class SuggestionIndex {
 public:
  explicit SuggestionIndex(std::vector<Suggestion> entries);

  // At most `most` entries holding every word of `typed` (split at blanks), in this order:
  // those whose address (its scheme and "www." left out) starts with the typed text, then
  // those whose title has a word starting with each typed word, then the others; in the
  // list's order within each. Nothing for blank text.
  std::vector<Suggestion> Suggest(std::string_view typed, std::size_t most = 8) const;

 private:
  int Rank(std::size_t entry, std::string_view text, const std::vector<std::string>& words,
           bool onlyFirst) const;
  std::size_t EntryAt(std::size_t offset, std::size_t from) const;

  std::vector<Suggestion> entries_;
  std::string folded_;              // each entry as "title\taddress\n", folded
  std::vector<std::size_t> start_;  // where each entry starts in folded_, then its end
  std::vector<std::size_t> addressStart_;
};

// The index made and searched on threads of its own, so that neither a key nor a change of the
// list waits for them: each search is answered from the newest index there is, and answered
// again once a newer one is made.
class SuggestionSearch {
 public:
  using Entries = std::function<std::vector<Suggestion>()>;
  using Reply = std::function<void(std::vector<Suggestion>)>;

  SuggestionSearch();
  // Waits for the work under way.
  ~SuggestionSearch();
  SuggestionSearch(const SuggestionSearch&) = delete;
  SuggestionSearch& operator=(const SuggestionSearch&) = delete;

  // Makes the index again, on another thread, of what `entries` gives there.
  void Rebuild(Entries entries);
  // Calls `reply` on another thread with the best entries for `typed` (SuggestionIndex::Suggest),
  // once an index exists. A search that a newer one replaced before it began goes unanswered.
  void Search(std::string typed, Reply reply);

 private:
  struct Request {
    std::string typed;
    Reply reply;
  };
  void Build();
  void Answer();

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::optional<Entries> toBuild_;
  std::optional<Request> toAnswer_;
  std::optional<Request> answered_;  // asked again of a newer index
  std::shared_ptr<const SuggestionIndex> index_;
  std::thread builder_, searcher_;
};
