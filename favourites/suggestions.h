// The favourites the address box suggests for what is typed: entries whose title or address
// holds every typed word, case and accents ignored, best first. No toolkit: the favourites
// window hands the entries in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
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
