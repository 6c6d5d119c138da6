// Writing a document as RTF.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "richtext/document.h"

namespace richtext {

// A complete RTF document: font table, colour table, character formats, and N paragraphs
// separated by N-1 \par. ASCII is written as text (with \, { and } escaped), other characters
// as \'hh of the run's font code page where it holds them, else as \uN\'3f; so is ASCII that
// the code page reads as another character (Johab's 0x5C is U+20A9). The same document
// always gives the same bytes, and reading them gives the document back (normalised).
std::string WriteRtf(const Document& document);

// Where the last paragraph of a written document begins and what the writer knew there: the
// same document with text appended at its end is then written by writing from there on only.
struct RtfEnding {
  std::size_t lastParagraphAt = 0;  // byte offset in the RTF written
  Paragraph lastParagraph;
  // False where what follows cannot be written alone (paragraph formats, a field open there).
  bool resumable = false;
  std::vector<std::pair<std::string, int>> fonts;  // the font table: name, character set
  std::vector<Color> colors;
  std::optional<CharFormat> format;  // in force at lastParagraphAt
  bool wordOpen = false;             // a control word there still needs its delimiter
};

// As WriteRtf, telling where its last paragraph begins.
std::string WriteRtf(const Document& document, RtfEnding& ending);

// The RTF from `ending.lastParagraphAt` on of the document whose paragraphs before the last
// one of `ending` are unchanged and whose paragraphs from there on are `tail` (the first
// beginning with the runs of ending.lastParagraph): the bytes WriteRtf would write there.
// Nullopt where the tail needs what the tables do not hold (another font or colour, a field, a
// paragraph format): then write the whole document. `next` tells where the tail's last
// paragraph begins.
std::optional<std::string> WriteRtfTail(const RtfEnding& ending, const std::vector<Paragraph>& tail,
                                        RtfEnding& next);

}  // namespace richtext
