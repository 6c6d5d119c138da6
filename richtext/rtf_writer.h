// Writing a document as RTF.
#pragma once

#include <string>

#include "richtext/document.h"

namespace richtext {

// A complete RTF document: font table, colour table, character formats, and N paragraphs
// separated by N-1 \par. ASCII is written as text (with \, { and } escaped), other characters
// as \'hh of the run's font code page where it holds them, else as \uN\'3f. The same document
// always gives the same bytes, and reading them gives the document back (normalised).
std::string WriteRtf(const Document& document);

}  // namespace richtext
