// What the RTF reader repaired or refused in a file, each with the byte offset it was found
// at. The document is read all the same; these say where it differs from what the file said.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace richtext {

enum class RtfProblem : std::uint8_t {
  kUnclosedGroup,       // the input ended with groups open: they are closed there
  kTextAfterEnd,        // the outermost group closed before the input's end: the rest is ignored
  kCutOff,              // the input ended inside a control word's \'hh or a \bin's data
  kBadHex,              // \' not followed by two hexadecimal digits: dropped
  kBadParameter,        // a number out of its range: clamped, or the word's default taken
  kOverlongWord,        // a control word longer than any RTF has: ignored
  kNestingTooDeep,      // groups past the depth limit take the formats of the deepest kept
  kUnknownDestination,  // a \* group the reader does not know, skipped
  kStarWithoutWord,     // \* followed by no control word: the text after it is read as text
  kLoneSurrogate,       // half of a UTF-16 pair given by \uN without the other: U+FFFD
  kUnknownFont,         // a font number the font table lacks: the default font
  kUnknownColour,       // a colour number the colour table lacks: the automatic colour
  kUnknownCodepage,     // a code page nothing here decodes: read as Windows-1252
  kUndecodableBytes,    // bytes their code page does not decode: U+FFFD (at the text's start)
  kShortFallback,       // a group ended before the characters \uN stands in for: read on there
  kUnterminatedColour,  // a colour table entry with no ';' after it: left out
  kOverlongFontName,    // a font name longer than the reader keeps: cut
  kFieldWithoutResult,  // a field whose result shows no text: left out
};

struct RtfDiagnostic {
  RtfProblem problem;
  std::size_t offset;  // in the input, where the reader met the problem
  bool operator==(const RtfDiagnostic&) const = default;
};

// In the order of their offsets. A hostile file could give one at every few bytes: no more
// than kMaxRtfDiagnostics are kept.
using RtfDiagnostics = std::vector<RtfDiagnostic>;
inline constexpr std::size_t kMaxRtfDiagnostics = 256;

// A short name for the problem, such as "unclosed-group".
std::string_view RtfProblemName(RtfProblem problem);

// "unclosed-group at 14".
std::string ToString(const RtfDiagnostic& diagnostic);

}  // namespace richtext
