/*
 * Puts reader problems into words: the enum value indexes a table of names, and ToString adds the
 * byte offset.
 */
#include "richtext/rtf_diagnostics.h"

#include <array>

namespace richtext {

std::string_view RtfProblemName(RtfProblem problem) {
  // Must keep RtfProblem's order: kBadHex is 3 and finds "bad-hex". A new enumerator needs its
  // name at the same place and a larger array size.
  static constexpr std::array<std::string_view, 18> kNames = {
      "unclosed-group",     "text-after-end",       "cut-off",          "bad-hex",
      "bad-parameter",      "overlong-word",        "nesting-too-deep", "unknown-destination",
      "star-without-word",  "lone-surrogate",       "unknown-font",     "unknown-colour",
      "unknown-codepage",   "undecodable-bytes",    "short-fallback",   "unterminated-colour",
      "overlong-font-name", "field-without-result",
  };
  const auto index = static_cast<std::size_t>(problem);
  // A value past the table gets a fallback name instead of a read beyond it.
  return index < kNames.size() ? kNames[index] : "unknown-problem";
}

std::string ToString(const RtfDiagnostic& diagnostic) {
  std::string text(RtfProblemName(diagnostic.problem));
  text += " at ";
  text += std::to_string(diagnostic.offset);
  return text;
}

}  // namespace richtext
