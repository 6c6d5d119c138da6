// Reading RTF into a document.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "richtext/document.h"
#include "richtext/rtf_diagnostics.h"

namespace richtext {

// The content does not begin with "{\rtf", so it is not RTF and is read as plain text instead.
struct NotRtf : std::runtime_error {
  using runtime_error::runtime_error;
};

// True when `bytes` begin with "{\rtf".
bool LooksLikeRtf(std::string_view bytes);

// Reads RTF as far as it goes: unbalanced or truncated groups end the text where the input
// ends, text after the outermost group is ignored, groups nested deeper than
// kMaxRtfGroupDepth take the formats of the deepest group kept (in a group kept for other
// editors, a few levels less: it reads back the same wherever it is written). Throws NotRtf unless
// the bytes begin with "{\rtf"; any other input gives a document.
Document ReadRtf(std::string_view bytes);
// The same, and what was repaired or refused on the way, in `diagnostics`.
Document ReadRtf(std::string_view bytes, RtfDiagnostics& diagnostics);

// The text a paragraph's kept list text shows: its bullet or number, as "\u2022\t" or "1.\t".
std::string ListTextOf(const KeptRtf& listText);

inline constexpr std::size_t kMaxRtfGroupDepth = 256;
// Font names are cut to this many bytes of UTF-8.
inline constexpr std::size_t kMaxFontNameBytes = 255;

}  // namespace richtext
