// Reading content that is not RTF as plain text, and choosing between the two.
#pragma once

#include <string_view>

#include "richtext/document.h"

namespace richtext {

// Decodes plain text by its byte-order mark: FF FE UTF-16LE, FE FF UTF-16BE, EF BB BF UTF-8.
// Without a mark the locale's code set decides (`localeCodeset` as nl_langinfo(CODESET) gives
// it): in a UTF-8 locale the bytes are UTF-8 when they are valid UTF-8 and otherwise
// Windows-1252, so that no byte is lost; an ASCII locale reads Windows-1252 too; any other
// code set goes through iconv, each byte it rejects becoming U+FFFD. CR LF, LF and CR each
// end a paragraph.
Document DecodePlainText(std::string_view bytes, std::string_view localeCodeset);

struct LoadedDocument {
  Document document;
  bool wasRtf;
};

// RTF when the bytes begin with "{\rtf", otherwise plain text; 0 bytes are an empty document.
LoadedDocument ReadDocument(std::string_view bytes, std::string_view localeCodeset);

}  // namespace richtext
