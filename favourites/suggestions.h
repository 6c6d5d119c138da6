// The favourites the address box suggests for what is typed: entries whose title or address
// holds every typed word, case and accents ignored, best first. No toolkit: the favourites
// window hands the entries in.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

struct Suggestion {
  std::string title;    // UTF-8
  std::string address;  // as the list holds it

  bool operator==(const Suggestion&) const = default;
};

// Lower case, without accents: ASCII and the Latin letters (U+00C0 to U+017F) as their base
// letters, combining accents dropped; anything else unchanged.
std::string FoldForMatching(std::string_view text);

// The entries folded once into blocks that each rank searches, so that a key looks only where
// its ranks can be found and stops as soon as the best entries are known.
class SuggestionIndex {
 public:
  // Gives up with Stopped once `stop` is set (the program is ending).
  explicit SuggestionIndex(std::vector<Suggestion> entries,
                           const std::atomic<bool>* stop = nullptr);
  struct Stopped : std::exception {};

  // Entries added at the end of the list; not while a search runs.
  void Append(std::vector<Suggestion> entries);
  std::size_t size() const { return entries_.size(); }

  // At most `most` entries holding every word of `typed` (split at blanks), in this order:
  // those whose address (its scheme and "www." left out) starts with the typed text, then
  // those whose title has a word starting with each typed word, then the others; in the
  // list's order within each. Nothing for blank text.
  std::vector<Suggestion> Suggest(std::string_view typed, std::size_t most = 8) const;

 private:
  // Each entry's folded text, one after the other.
  struct Block {
    std::string text;
    std::vector<std::size_t> start{0};  // where each entry starts, then the end

    void EndEntry() { start.push_back(text.size()); }
    std::size_t EntryAt(std::size_t offset, std::size_t from) const;
    // The first entry in [from, until) whose text holds `needle`; `until` if none does.
    std::size_t Next(std::string_view needle, std::size_t from, std::size_t until) const;
  };
  struct Query;

  void Add(const Suggestion& entry);
  std::vector<std::size_t> AddressStarts(const std::string& text, std::size_t most) const;
  void SchemeStarts(const std::string& text, std::vector<std::size_t>& best,
                    std::size_t most) const;
  void FindWords(const Query& query, std::size_t wanted, const std::vector<std::size_t>& first,
                 std::vector<std::size_t>& titled, std::vector<std::size_t>& others) const;
  std::size_t NextWithEvery(const Query& query, std::size_t from) const;
  std::size_t NextTitled(const Query& query, std::size_t from, std::size_t until) const;
  std::size_t NextTitleWord(const std::string& marked, std::size_t from, std::size_t until) const;

  std::vector<Suggestion> entries_;
  Block folded_;  // each entry as "title\taddress\n", folded, other blanks as spaces
  Block titles_;  // each as "\ntitle", a mark before each word of the title
  Block proper_;  // each as "\naddress", its scheme and "www." left out
  std::vector<std::string> schemes_{""};  // what the addresses' proper parts leave out
  std::unordered_map<std::string, std::uint32_t> schemeIds_{{"", 0}};
  std::vector<std::uint32_t> schemeOf_;  // each entry's, in schemes_
  bool blankInAddress_ = false;          // else no address starts with words typed
};

// The index made and searched on threads of its own, so that neither a key nor a change of the
// list waits for them: each search is answered from the newest index there is, and answered
// again once a newer one is made.
class SuggestionSearch {
 public:
  using Entries = std::function<std::vector<Suggestion>()>;
  using Reply = std::function<void(std::vector<Suggestion>)>;

  SuggestionSearch();
  // Waits for the work under way; an index being made stops early.
  ~SuggestionSearch();
  SuggestionSearch(const SuggestionSearch&) = delete;
  SuggestionSearch& operator=(const SuggestionSearch&) = delete;

  // Makes the index again, on another thread, of what `entries` gives there: the list as it
  // is at this call.
  void Rebuild(Entries entries);
  // The list has these entries added at its end since the last Rebuild: they are added to
  // that one's index, and the last search is answered again.
  void Append(std::vector<Suggestion> entries);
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

  bool CanAppend() const { return !toAppend_.empty() && index_ && indexOf_ == rebuilds_; }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::atomic<bool> stopping_ = false;
  std::optional<Entries> toBuild_;
  std::uint64_t rebuilds_ = 0, indexOf_ = 0;  // Rebuild calls; the one index_ was made for
  std::vector<Suggestion> toAppend_;          // to index_, once it is the last Rebuild's
  std::optional<Request> toAnswer_;
  std::optional<Request> answered_;         // asked again of a newer index
  std::shared_ptr<SuggestionIndex> index_;  // changed by the searching thread only
  std::thread builder_, searcher_;
};
