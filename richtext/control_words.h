// The one table of RTF control words, shared by the reader (what a word does) and the writer
// (how a word is spelt). Control symbols such as \~ are in it under their one-character name.
#pragma once

#include <cstdint>
#include <string_view>

namespace richtext {

enum class Keyword : std::uint8_t {
  kUnknown,
  // header
  kRtf,
  kAnsi,
  kMac,
  kPc,
  kPca,
  kAnsiCodepage,
  kDefaultFont,
  kUnicodeSkip,
  // destinations
  kFontTable,
  kColorTable,
  kSkippedDestination,
  kField,
  kFieldInstruction,
  kFieldResult,
  kUnicodePair,
  kUnicodeAlternative,
  kIgnorable,
  // font table
  kFont,
  kFontFamily,
  kFontCharset,
  kFontCodepage,
  // colour table
  kRed,
  kGreen,
  kBlue,
  // character formats
  kPlain,
  kBold,
  kItalic,
  kUnderline,
  kUnderlineNone,
  kStrike,
  kProtect,
  kFontSize,
  // Written before kFontSize so that complex-script text has the size too; not read.
  kAssociatedFontSize,
  kRightToLeftCharacters,
  kLeftToRightCharacters,
  kColor,
  // paragraphs
  kParagraphDefaults,
  kParagraphWord,  // kept as it is: list, level, indents, alignment, spacing, tab stops
  kLeftToRightParagraph,
  kRightToLeftParagraph,
  kListText,       // a destination kept whole with its paragraph
  kKeptListTable,  // a destination kept whole with the document
  kKeptObject,     // a picture or object, kept whole where it stands in the text
  kInTable,
  kRowDefaults,  // begins a table row's definition, kept as it came
  kRowEnd,
  kCell,            // the end of a table cell
  kNestedCell,      // the end of a cell of a table inside a cell
  kNoNestedTables,  // a group for readers that know no nested tables: its \par ends a nested row
  kPar,
  kParagraphBreak,
  // characters
  kUnicode,
  kSymbol,
  kIgnored,
  // data the tokenizer passes over unread
  kBinary,
  kCount,  // not a keyword: the number of them
};

struct ControlWordInfo {
  std::string_view name;
  Keyword keyword;
  char32_t symbol = 0;  // the character a kSymbol word stands for
};

// The entry for `name`, or nullptr when the word is not one this program knows.
const ControlWordInfo* FindControlWord(std::string_view name);

// How the writer spells a keyword (the first name in the table that carries it).
std::string_view Spelling(Keyword keyword);

// The name of the symbol word standing for `c` (\tab, \line), or empty.
std::string_view SymbolWordFor(char32_t c);

}  // namespace richtext
