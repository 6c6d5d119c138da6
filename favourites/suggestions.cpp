#include "favourites/suggestions.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>

namespace {

// Base letters of U+00C0 to U+017F; '\0' keeps the character as it is.
constexpr std::string_view kLatin1Bases(
    "aaaaaaaceeeeiiii"
    "dnooooo\0ouuuuy\0s"
    "aaaaaaaceeeeiiii"
    "dnooooo\0ouuuuy\0y",
    64);
constexpr std::string_view kLatinExtendedBases(
    "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiiiiijjkkklllllllllln"
    "nnnnnnnnoooooooorrrrrrssssssssttttttuuuuuuuuuuuuwwyyyzzzzzzs",
    128);

bool IsBlank(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}

bool IsWordCharacter(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z');
}

std::vector<std::string> Words(std::string_view folded) {
  std::vector<std::string> words;
  for (std::size_t at = 0; at < folded.size();) {
    while (at < folded.size() && IsBlank(folded[at])) ++at;
    std::size_t end = at;
    while (end < folded.size() && !IsBlank(folded[end])) ++end;
    if (end > at) words.emplace_back(folded.substr(at, end - at));
    at = end;
  }
  return words;
}

// The address as a person thinks of it: without "scheme://" and "www.".
std::string_view AddressProper(std::string_view address) {
  if (auto scheme = address.find("://"); scheme != std::string_view::npos && scheme < 12)
    address.remove_prefix(scheme + 3);
  if (address.starts_with("www.")) address.remove_prefix(4);
  return address;
}

bool StartsAWord(std::string_view text, std::string_view word) {
  for (std::size_t at = text.find(word); at != std::string_view::npos;
       at = text.find(word, at + 1)) {
    if (at == 0 || !IsWordCharacter(text[at - 1])) return true;
  }
  return false;
}

}  // namespace

std::string FoldForMatching(std::string_view text) {
  std::string folded;
  folded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 'A' && c <= 'Z') {
      folded += static_cast<char>(c - 'A' + 'a');
      continue;
    }
    if (c >= 0xC3 && c <= 0xCD && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      const unsigned code = ((c & 0x1F) << 6) | (next & 0x3F);
      if (code >= 0x300 && code <= 0x36F) {  // a combining accent
        ++i;
        continue;
      }
      char base = '\0';
      if (code >= 0xC0 && code <= 0xFF) base = kLatin1Bases[code - 0xC0];
      if (code >= 0x100 && code <= 0x17F) base = kLatinExtendedBases[code - 0x100];
      if (base != '\0') {
        folded += base;
        ++i;
        continue;
      }
    }
    folded += static_cast<char>(c);
  }
  return folded;
}

SuggestionIndex::SuggestionIndex(std::vector<Suggestion> entries) : entries_(std::move(entries)) {
  start_.reserve(entries_.size() + 1);
  addressStart_.reserve(entries_.size());
  for (const Suggestion& entry : entries_) {
    start_.push_back(folded_.size());
    folded_ += FoldForMatching(entry.title);
    folded_ += '\t';
    addressStart_.push_back(folded_.size());
    folded_ += FoldForMatching(entry.address);
    folded_ += '\n';
  }
  start_.push_back(folded_.size());
}

// -1 when the entry lacks a word; a rank whose place is taken is not looked for.
int SuggestionIndex::Rank(std::size_t entry, std::string_view text,
                          const std::vector<std::string>& words, bool onlyFirst) const {
  const std::string_view all(folded_);
  const std::string_view title = all.substr(start_[entry], addressStart_[entry] - start_[entry]);
  const std::string_view address =
      all.substr(addressStart_[entry], start_[entry + 1] - 1 - addressStart_[entry]);
  if (address.starts_with(text) || AddressProper(address).starts_with(text)) return 0;
  if (onlyFirst) return -1;
  for (const std::string& word : words) {
    if (title.find(word) == std::string_view::npos && address.find(word) == std::string_view::npos)
      return -1;
  }
  if (std::all_of(words.begin(), words.end(),
                  [title](const std::string& word) { return StartsAWord(title, word); }))
    return 1;
  return 2;
}

// Hits come in order and mostly close together: a few steps forward, else a binary search.
std::size_t SuggestionIndex::EntryAt(std::size_t offset, std::size_t from) const {
  for (int step = 0; step < 8; ++step, ++from) {
    if (start_[from + 1] > offset) return from;
  }
  return static_cast<std::size_t>(std::upper_bound(start_.begin() + from, start_.end(), offset) -
                                  start_.begin() - 1);
}

std::vector<Suggestion> SuggestionIndex::Suggest(std::string_view typed, std::size_t most) const {
  const std::vector<std::string> words = Words(FoldForMatching(typed));
  if (words.empty() || most == 0) return {};
  std::string text = words.front();  // the typed text, its blanks as single spaces
  for (std::size_t i = 1; i < words.size(); ++i) text += ' ' + words[i];
  // The longest word has the fewest places in the text: those are the only entries to rank.
  const std::string& scanned = *std::max_element(
      words.begin(), words.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
  std::array<std::vector<std::size_t>, 3> ranked;
  const char* const begin = folded_.data();
  const char* const end = begin + folded_.size();
  std::size_t entry = 0;
  for (const char* at = begin; at < end && ranked[0].size() < most;) {
    const void* hit = memmem(at, end - at, scanned.data(), scanned.size());
    if (hit == nullptr) break;
    const auto offset = static_cast<std::size_t>(static_cast<const char*>(hit) - begin);
    entry = EntryAt(offset, entry);
    // Once the best two ranks fill the list, only an address's start can still get in; an
    // address holds no blank, so with one typed the list is final.
    const bool onlyFirst = ranked[0].size() + ranked[1].size() >= most;
    if (onlyFirst && text.find(' ') != std::string::npos) break;
    // The last rank full, an entry whose title lacks the word (its first place is in the
    // address) can only get in by its address's start.
    const bool addressOnly = ranked[2].size() >= most && offset >= addressStart_[entry];
    const int rank = Rank(entry, text, words, onlyFirst || addressOnly);
    if (rank >= 0 && ranked[rank].size() < most) ranked[rank].push_back(entry);
    at = begin + start_[entry + 1];
  }
  std::vector<Suggestion> best;
  for (const auto& entries : ranked) {
    for (std::size_t found : entries) {
      if (best.size() == most) return best;
      best.push_back(entries_[found]);
    }
  }
  return best;
}

SuggestionSearch::SuggestionSearch()
    : builder_([this] { Build(); }), searcher_([this] { Answer(); }) {}

SuggestionSearch::~SuggestionSearch() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  builder_.join();
  searcher_.join();
}

void SuggestionSearch::Rebuild(Entries entries) {
  {
    std::lock_guard lock(mutex_);
    toBuild_ = std::move(entries);
  }
  wake_.notify_all();
}

void SuggestionSearch::Search(std::string typed, Reply reply) {
  {
    std::lock_guard lock(mutex_);
    toAnswer_ = Request{std::move(typed), std::move(reply)};
  }
  wake_.notify_all();
}

void SuggestionSearch::Build() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || toBuild_; });
    if (stopping_) return;
    Entries entries = std::move(*toBuild_);
    toBuild_.reset();
    lock.unlock();
    std::shared_ptr<const SuggestionIndex> index;
    try {
      index = std::make_shared<const SuggestionIndex>(entries());
    } catch (const std::exception&) {  // no memory for it: the old index stays
    }
    entries = nullptr;  // what it held goes here, not on the caller's thread
    lock.lock();
    if (!index) continue;
    std::swap(index_, index);
    if (!toAnswer_ && answered_) toAnswer_ = answered_;
    wake_.notify_all();
    lock.unlock();
    index.reset();  // the old one, freed outside the lock
    lock.lock();
  }
}

void SuggestionSearch::Answer() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || (toAnswer_ && index_); });
    if (stopping_) return;
    Request request = std::move(*toAnswer_);
    toAnswer_.reset();
    // Noted before the answer is made: an index swapped in meanwhile asks this text again,
    // not the one before it.
    answered_ = request;
    const std::shared_ptr<const SuggestionIndex> index = index_;
    lock.unlock();
    request.reply(index->Suggest(request.typed));
    lock.lock();
  }
}
