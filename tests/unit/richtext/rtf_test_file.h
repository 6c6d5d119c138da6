// What the RTF tests of tables, pictures and other editors' words share: a file with a font
// and a colour table, and the check that a written file holds pieces in a given order.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace richtext::test {

// Arial is font 0, Symbol font 1; red is colour 1, blue colour 2.
inline std::string Rtf(const std::string& body) {
  return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Symbol;}}"
         "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}" +
         body + "}";
}

inline void ExpectPiecesInOrder(const std::string& written, const std::vector<std::string>& pieces,
                                const char* name) {
  std::size_t at = 0;
  for (const std::string& piece : pieces) {
    const std::size_t found = written.find(piece, at);
    EXPECT_NE(found, std::string::npos) << name << ": " << piece << " in " << written;
    if (found != std::string::npos) at = found + piece.size();
  }
}

}  // namespace richtext::test
