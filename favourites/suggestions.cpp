#include "favourites/suggestions.h"

#include <algorithm>
#include <array>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <exception>
#include <iterator>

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

// Where a word of a title starts, in an index's marked titles: before a letter or digit that
// follows none.
constexpr char kWordStart = '\x01';

// Appends `text` as FoldForMatching gives it; the folded text is never longer.
void AppendFolded(std::string& out, std::string_view text) {
  const std::size_t before = out.size();
  out.resize(before + text.size());
  char* to = out.data() + before;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 'A' && c <= 'Z') {
      *to++ = static_cast<char>(c - 'A' + 'a');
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
        *to++ = base;
        ++i;
        continue;
      }
    }
    *to++ = static_cast<char>(c);
  }
  out.resize(static_cast<std::size_t>(to - out.data()));
}

// Appends `text` folded, every blank as a space: tabs and line breaks divide the index.
void AppendField(std::string& out, std::string_view text) {
  const std::size_t before = out.size();
  AppendFolded(out, text);
  std::replace_if(out.begin() + static_cast<std::ptrdiff_t>(before), out.end(), IsBlank, ' ');
}

// `folded` with kWordStart before each of its words: "\x01cafe-\x01creme".
void AppendMarked(std::string& out, std::string_view folded) {
  const std::size_t before = out.size();
  out.resize(before + 2 * folded.size());
  char* to = out.data() + before;
  bool inWord = false;
  for (const char c : folded) {
    const bool word = IsWordCharacter(c);
    if (word && !inWord) *to++ = kWordStart;
    *to++ = c;
    inWord = word;
  }
  out.resize(static_cast<std::size_t>(to - out.data()));
}

#if defined(__x86_64__)
// The first place in base[at, until) where the needle's first and last bytes are and the rest
// between them too, 32 places at a time; `at` is left where fewer than 32 are left to look at.
__attribute__((target("avx2"))) std::size_t FindWide(const char* base, std::size_t& at,
                                                     std::size_t until, std::string_view needle) {
  const std::size_t last = needle.size() - 1;
  const __m256i first = _mm256_set1_epi8(needle.front()), end = _mm256_set1_epi8(needle.back());
  for (; at + last + 32 <= until; at += 32) {
    const __m256i starts = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + at));
    const __m256i ends = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + at + last));
    auto mask = static_cast<unsigned>(_mm256_movemask_epi8(
        _mm256_and_si256(_mm256_cmpeq_epi8(starts, first), _mm256_cmpeq_epi8(ends, end))));
    for (; mask != 0; mask &= mask - 1) {
      const std::size_t hit = at + static_cast<std::size_t>(__builtin_ctz(mask));
      if (std::memcmp(base + hit + 1, needle.data() + 1, last - 1) == 0) return hit;
    }
  }
  return std::string::npos;
}

const bool kWide = __builtin_cpu_supports("avx2");
#endif

// Where `needle` is first in text[from, until), or npos. Many places at a time are looked at
// for the needle's first and last bytes together, which a library's search does not do:
// short needles that start with a separator are most of what is looked for here.
std::size_t Find(const std::string& text, std::string_view needle, std::size_t from,
                 std::size_t until) {
  if (from >= until || until - from < needle.size()) return std::string::npos;
  const char* const base = text.data();
  std::size_t at = from;
#if defined(__x86_64__)
  if (kWide && needle.size() > 1) {
    if (const std::size_t hit = FindWide(base, at, until, needle); hit != std::string::npos)
      return hit;
  }
#endif
#if defined(__SSE2__)
  if (const std::size_t last = needle.size() - 1; last > 0) {
    const __m128i first = _mm_set1_epi8(needle.front()), end = _mm_set1_epi8(needle.back());
    for (; at + last + 16 <= until; at += 16) {
      const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + at));
      const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + at + last));
      auto mask = static_cast<unsigned>(_mm_movemask_epi8(
          _mm_and_si128(_mm_cmpeq_epi8(starts, first), _mm_cmpeq_epi8(ends, end))));
      for (; mask != 0; mask &= mask - 1) {
        const std::size_t hit = at + static_cast<std::size_t>(__builtin_ctz(mask));
        if (std::memcmp(base + hit + 1, needle.data() + 1, last - 1) == 0) return hit;
      }
    }
  }
#endif
  const void* hit = memmem(base + at, until - at, needle.data(), needle.size());
  return hit == nullptr ? std::string::npos
                        : static_cast<std::size_t>(static_cast<const char*>(hit) - base);
}

// Keeps `entry` among the first `most` entries found, in the list's order.
void Keep(std::vector<std::size_t>& best, std::size_t entry, std::size_t most) {
  const auto at = std::lower_bound(best.begin(), best.end(), entry);
  if (at != best.end() && *at == entry) return;
  best.insert(at, entry);
  if (best.size() > most) best.pop_back();
}

// Past this entry none can get among the first `most` any more.
std::size_t Bound(const std::vector<std::size_t>& best, std::size_t most, std::size_t entries) {
  return best.size() == most ? best.back() : entries;
}

// The first entry from `from` where each of `count` words is: `next(word, entry)` gives the
// first entry from `entry` holding that word, and each word found further on moves the others
// there, so that a common word costs no more than the rarest.
template <class NextHolding>
std::size_t LeapToEvery(std::size_t count, std::size_t from, std::size_t end, NextHolding next) {
  std::size_t entry = from, agreed = 0;
  for (std::size_t word = 0; agreed < count && entry < end; word = (word + 1) % count) {
    const std::size_t found = next(word, entry);
    agreed = found == entry ? agreed + 1 : 1;
    entry = found;
  }
  return std::min(entry, end);
}

}  // namespace

std::string FoldForMatching(std::string_view text) {
  std::string folded;
  AppendFolded(folded, text);
  return folded;
}

SuggestionIndex::SuggestionIndex(std::vector<Suggestion> entries, const std::atomic<bool>* stop)
    : entries_(std::move(entries)) {
  folded_.start.reserve(entries_.size() + 1);
  titles_.start.reserve(entries_.size() + 1);
  proper_.start.reserve(entries_.size() + 1);
  schemeOf_.reserve(entries_.size());
  std::size_t titles = 0, addresses = 0;  // folding makes no text longer
  for (const Suggestion& entry : entries_) {
    titles += entry.title.size() + 1;
    addresses += entry.address.size() + 1;
  }
  folded_.text.reserve(titles + addresses);
  titles_.text.reserve(2 * titles);  // a mark at most before each byte; the rest never touched
  proper_.text.reserve(addresses);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (stop != nullptr && i % 4096 == 0 && stop->load()) throw Stopped();
    Add(entries_[i]);
  }
}

void SuggestionIndex::Append(std::vector<Suggestion> entries) {
  for (Suggestion& entry : entries) {
    Add(entry);
    entries_.push_back(std::move(entry));
  }
}

void SuggestionIndex::Add(const Suggestion& entry) {
  std::string& all = folded_.text;
  const std::size_t titleAt = all.size();
  AppendField(all, entry.title);
  const std::size_t addressAt = all.size() + 1;
  AppendField(all.append(1, '\t'), entry.address);
  all.append(1, '\n');
  folded_.EndEntry();
  const std::string_view title(all.data() + titleAt, addressAt - 1 - titleAt);
  const std::string_view address(all.data() + addressAt, all.size() - 1 - addressAt);
  const std::string_view proper = AddressProper(address);
  blankInAddress_ = blankInAddress_ || address.find(' ') != std::string_view::npos;
  AppendMarked(titles_.text.append(1, '\n'), title);
  titles_.EndEntry();
  proper_.text.append(1, '\n').append(proper);
  proper_.EndEntry();
  const std::string_view scheme(address.data(), address.size() - proper.size());
  if (!schemeOf_.empty() && schemes_[schemeOf_.back()] == scheme) {  // mostly as the last one
    schemeOf_.push_back(schemeOf_.back());
    return;
  }
  const auto [known, added] =
      schemeIds_.try_emplace(std::string(scheme), static_cast<std::uint32_t>(schemes_.size()));
  if (added) schemes_.push_back(known->first);
  schemeOf_.push_back(known->second);
}

// Hits come in order and mostly close together: a few steps forward, else a binary search.
std::size_t SuggestionIndex::Block::EntryAt(std::size_t offset, std::size_t from) const {
  for (int step = 0; step < 8; ++step, ++from) {
    if (start[from + 1] > offset) return from;
  }
  return static_cast<std::size_t>(std::upper_bound(start.begin() + from, start.end(), offset) -
                                  start.begin() - 1);
}

std::size_t SuggestionIndex::Block::Next(std::string_view needle, std::size_t from,
                                         std::size_t until) const {
  if (from >= until) return until;
  const std::size_t at = Find(text, needle, start[from], start[until]);
  return at == std::string::npos ? until : EntryAt(at, from);
}

// The typed words, folded: the longest first, which has the fewest places to look at.
struct SuggestionIndex::Query {
  std::string text;  // the typed text, its blanks as single spaces
  std::vector<std::string> words;
  std::vector<std::string> marked;  // each word as a title's words are marked

  explicit Query(std::string_view typed) : words(Words(FoldForMatching(typed))) {
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    std::stable_sort(words.begin(), words.end(),
                     [](const auto& a, const auto& b) { return a.size() > b.size(); });
    for (const std::string& word : words) AppendMarked(marked.emplace_back(), word);
  }
};

std::vector<Suggestion> SuggestionIndex::Suggest(std::string_view typed, std::size_t most) const {
  const Query query(typed);
  if (query.words.empty() || most == 0) return {};
  const std::vector<std::size_t> first = AddressStarts(query.text, most);
  std::vector<std::size_t> titled, others;
  if (first.size() < most) FindWords(query, most - first.size(), first, titled, others);
  std::vector<Suggestion> best;
  for (const auto* ranked :
       std::array<const std::vector<std::size_t>*, 3>{&first, &titled, &others}) {
    for (std::size_t found : *ranked) {
      if (best.size() == most) return best;
      best.push_back(entries_[found]);
    }
  }
  return best;
}

// The first `most` entries whose address, or its proper part, starts with `text`.
std::vector<std::size_t> SuggestionIndex::AddressStarts(const std::string& text,
                                                        std::size_t most) const {
  std::vector<std::size_t> best;
  if (!blankInAddress_ && text.find(' ') != std::string::npos) return best;
  SchemeStarts(text, best, most);
  const std::string needle = '\n' + text;
  for (std::size_t entry = proper_.Next(needle, 0, Bound(best, most, size()));
       entry < Bound(best, most, size());
       entry = proper_.Next(needle, entry + 1, Bound(best, most, size())))
    Keep(best, entry, most);
  return best;
}

// Addresses that start with `text` only with their scheme (or "www.") in front.
void SuggestionIndex::SchemeStarts(const std::string& text, std::vector<std::size_t>& best,
                                   std::size_t most) const {
  std::vector<char> whole(schemes_.size(), 0);  // the scheme starts with the text
  bool any = false;
  for (std::uint32_t id = 1; id < schemes_.size(); ++id) {
    const std::string& scheme = schemes_[id];
    if (scheme.starts_with(text)) {
      whole[id] = 1;
      any = true;
    } else if (text.starts_with(scheme)) {  // the text goes on into the proper part
      const std::string needle = '\n' + text.substr(scheme.size());
      for (std::size_t entry = proper_.Next(needle, 0, Bound(best, most, size()));
           entry < Bound(best, most, size());
           entry = proper_.Next(needle, entry + 1, Bound(best, most, size())))
        if (schemeOf_[entry] == id) Keep(best, entry, most);
    }
  }
  for (std::size_t entry = 0; any && entry < Bound(best, most, size()); ++entry)
    if (whole[schemeOf_[entry]]) Keep(best, entry, most);
}

// Entries with every word, in the list's order, until the titled ones are all found; once the
// others are, only titled ones are looked for, in the titles alone.
void SuggestionIndex::FindWords(const Query& query, std::size_t wanted,
                                const std::vector<std::size_t>& first,
                                std::vector<std::size_t>& titled,
                                std::vector<std::size_t>& others) const {
  const auto isFirst = [&](std::size_t entry) {
    return std::find(first.begin(), first.end(), entry) != first.end();
  };
  std::size_t entry = NextWithEvery(query, 0);
  for (; entry < size(); entry = NextWithEvery(query, entry + 1)) {
    if (isFirst(entry)) continue;
    if (NextTitled(query, entry, entry + 1) == entry) {
      titled.push_back(entry);
      if (titled.size() == wanted) return;
    } else if (others.size() < wanted) {
      others.push_back(entry);
      if (others.size() == wanted) break;
    }
  }
  for (entry = NextTitled(query, entry + 1, size()); entry < size() && titled.size() < wanted;
       entry = NextTitled(query, entry + 1, size()))
    if (!isFirst(entry)) titled.push_back(entry);
}

// The first entry from `from` whose title or address holds every word.
std::size_t SuggestionIndex::NextWithEvery(const Query& query, std::size_t from) const {
  return LeapToEvery(query.words.size(), from, size(), [&](std::size_t word, std::size_t entry) {
    return folded_.Next(query.words[word], entry, size());
  });
}

// The first entry in [from, until) whose title has a word starting with each typed word.
std::size_t SuggestionIndex::NextTitled(const Query& query, std::size_t from,
                                        std::size_t until) const {
  return LeapToEvery(query.marked.size(), from, until, [&](std::size_t word, std::size_t entry) {
    return NextTitleWord(query.marked[word], entry, until);
  });
}

// A marked word found is at a word's start, unless it starts with no letter or digit: then
// the character before it decides.
std::size_t SuggestionIndex::NextTitleWord(const std::string& marked, std::size_t from,
                                           std::size_t until) const {
  if (marked.front() == kWordStart) return titles_.Next(marked, from, until);
  const std::string& text = titles_.text;
  std::size_t entry = from;
  for (std::size_t at = from < until ? Find(text, marked, titles_.start[from], titles_.start[until])
                                     : std::string::npos;
       at != std::string::npos; at = Find(text, marked, at + 1, titles_.start[until])) {
    entry = titles_.EntryAt(at, entry);
    if (!IsWordCharacter(text[at - 1])) return entry;  // each title starts after a line break
  }
  return until;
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
    ++rebuilds_;
    toAppend_.clear();  // in the list that `entries` gives
  }
  wake_.notify_all();
}

void SuggestionSearch::Append(std::vector<Suggestion> entries) {
  {
    std::lock_guard lock(mutex_);
    toAppend_.insert(toAppend_.end(), std::make_move_iterator(entries.begin()),
                     std::make_move_iterator(entries.end()));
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
    const std::uint64_t madeFor = rebuilds_;
    lock.unlock();
    std::shared_ptr<SuggestionIndex> index;
    try {
      std::vector<Suggestion> list = entries();
      entries = nullptr;  // what it held goes here, not on the caller's thread
      index = std::make_shared<SuggestionIndex>(std::move(list), &stopping_);
    } catch (const std::exception&) {  // no memory for it, or the end: the old index stays
    }
    entries = nullptr;
    lock.lock();
    if (!index) continue;
    std::swap(index_, index);
    indexOf_ = madeFor;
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
    wake_.wait(lock, [this] { return stopping_ || (toAnswer_ && index_) || CanAppend(); });
    if (stopping_) return;
    const std::shared_ptr<SuggestionIndex> index = index_;
    if (CanAppend()) {
      std::vector<Suggestion> appended = std::move(toAppend_);
      toAppend_.clear();
      lock.unlock();
      index->Append(std::move(appended));
      lock.lock();
      if (!toAnswer_ && answered_) toAnswer_ = answered_;
      continue;
    }
    Request request = std::move(*toAnswer_);
    toAnswer_.reset();
    // Noted before the answer is made: an index swapped in meanwhile asks this text again,
    // not the one before it.
    answered_ = request;
    lock.unlock();
    request.reply(index->Suggest(request.typed));
    lock.lock();
  }
}
