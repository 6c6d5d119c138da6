/*
 * Ties RTF control words to keywords in both directions from one sorted table. From that table the
 * compiler builds a hash table, which FindControlWord probes to get from a name to its entry, and
 * a list of spellings, which Spelling indexes to get from a keyword back to a name. All of it is
 * constant, so the functions share no changing state and may be called in any order. A new row
 * reaches both directions by itself, but a character to be written as a word also needs a case in
 * SymbolWordFor.
 */
#include "richtext/control_words.h"

#include <array>
#include <cstddef>

namespace richtext {
namespace {

using K = Keyword;

// Sorted by name (byte order), so that a duplicate cannot hide; checked at compile time.
constexpr ControlWordInfo kWords[] = {
    {"*", K::kIgnorable},
    {"-", K::kSymbol, 0x00AD},  // optional hyphen
    {":", K::kIgnored},
    {"_", K::kSymbol, 0x2011},  // non-breaking hyphen
    {"afs", K::kAssociatedFontSize},
    {"annotation", K::kSkippedDestination},
    {"ansi", K::kAnsi},
    {"ansicpg", K::kAnsiCodepage},
    {"atnauthor", K::kSkippedDestination},
    {"atndate", K::kSkippedDestination},
    {"atnid", K::kSkippedDestination},
    {"atnref", K::kSkippedDestination},
    {"author", K::kSkippedDestination},
    {"b", K::kBold},
    {"bin", K::kBinary},
    {"bkmkend", K::kSkippedDestination},
    {"bkmkstart", K::kSkippedDestination},
    {"blue", K::kBlue},
    {"bullet", K::kSymbol, 0x2022},
    {"buptim", K::kSkippedDestination},
    {"cell", K::kCell},
    {"cf", K::kColor},
    {"colorschememapping", K::kSkippedDestination},
    {"colortbl", K::kColorTable},
    {"comment", K::kSkippedDestination},
    {"company", K::kSkippedDestination},
    {"cpg", K::kFontCodepage},
    {"creatim", K::kSkippedDestination},
    {"datafield", K::kSkippedDestination},
    {"datastore", K::kSkippedDestination},
    {"defchp", K::kSkippedDestination},
    {"deff", K::kDefaultFont},
    {"defpap", K::kSkippedDestination},
    {"do", K::kSkippedDestination},
    {"doccomm", K::kSkippedDestination},
    {"docvar", K::kSkippedDestination},
    {"emdash", K::kSymbol, 0x2014},
    {"emspace", K::kSymbol, 0x2003},
    {"endash", K::kSymbol, 0x2013},
    {"enspace", K::kSymbol, 0x2002},
    {"f", K::kFont},
    {"falt", K::kSkippedDestination},
    {"fbidi", K::kFontFamily},
    {"fcharset", K::kFontCharset},
    {"fdecor", K::kFontFamily},
    {"ffdeftext", K::kSkippedDestination},
    {"ffentrymcr", K::kSkippedDestination},
    {"ffexitmcr", K::kSkippedDestination},
    {"ffformat", K::kSkippedDestination},
    {"ffhelptext", K::kSkippedDestination},
    {"ffl", K::kSkippedDestination},
    {"ffname", K::kSkippedDestination},
    {"ffstattext", K::kSkippedDestination},
    {"fi", K::kParagraphWord},
    {"field", K::kField},
    {"file", K::kSkippedDestination},
    {"filetbl", K::kSkippedDestination},
    {"fldinst", K::kFieldInstruction},
    {"fldrslt", K::kFieldResult},
    {"fldtype", K::kSkippedDestination},
    {"fmodern", K::kFontFamily},
    {"fnil", K::kFontFamily},
    {"fonttbl", K::kFontTable},
    {"footer", K::kSkippedDestination},
    {"footerf", K::kSkippedDestination},
    {"footerl", K::kSkippedDestination},
    {"footerr", K::kSkippedDestination},
    {"footnote", K::kSkippedDestination},
    {"formfield", K::kSkippedDestination},
    {"froman", K::kFontFamily},
    {"fs", K::kFontSize},
    {"fscript", K::kFontFamily},
    {"fswiss", K::kFontFamily},
    {"ftech", K::kFontFamily},
    {"ftncn", K::kSkippedDestination},
    {"ftnsep", K::kSkippedDestination},
    {"ftnsepc", K::kSkippedDestination},
    {"generator", K::kSkippedDestination},
    {"green", K::kGreen},
    {"header", K::kSkippedDestination},
    {"headerf", K::kSkippedDestination},
    {"headerl", K::kSkippedDestination},
    {"headerr", K::kSkippedDestination},
    {"i", K::kItalic},
    {"ilvl", K::kParagraphWord},
    {"info", K::kSkippedDestination},
    {"intbl", K::kInTable},
    {"keycode", K::kSkippedDestination},
    {"keywords", K::kSkippedDestination},
    {"latentstyles", K::kSkippedDestination},
    {"ldblquote", K::kSymbol, 0x201C},
    {"levelnumbers", K::kSkippedDestination},
    {"leveltext", K::kSkippedDestination},
    {"li", K::kParagraphWord},
    {"lin", K::kParagraphWord},
    {"line", K::kSymbol, 0x2028},
    {"listname", K::kSkippedDestination},
    {"listoverridetable", K::kKeptListTable},
    {"listpicture", K::kSkippedDestination},
    {"liststylename", K::kSkippedDestination},
    {"listtable", K::kKeptListTable},
    {"listtext", K::kListText},
    {"lquote", K::kSymbol, 0x2018},
    {"ls", K::kParagraphWord},
    {"ltrch", K::kLeftToRightCharacters},
    {"ltrmark", K::kSymbol, 0x200E},
    {"ltrpar", K::kLeftToRightParagraph},
    {"mac", K::kMac},
    {"manager", K::kSkippedDestination},
    {"mmathPr", K::kSkippedDestination},
    {"nestcell", K::kNestedCell},
    {"nestrow", K::kParagraphBreak},
    {"nesttableprops", K::kSkippedDestination},
    {"nextfile", K::kSkippedDestination},
    {"nonesttables", K::kNoNestedTables},
    {"nonshppict", K::kKeptObject},
    {"objalias", K::kSkippedDestination},
    {"objclass", K::kSkippedDestination},
    {"objdata", K::kSkippedDestination},
    {"object", K::kKeptObject},
    {"objname", K::kSkippedDestination},
    {"objsect", K::kSkippedDestination},
    {"objtime", K::kSkippedDestination},
    {"oldcprops", K::kSkippedDestination},
    {"oldpprops", K::kSkippedDestination},
    {"oldsprops", K::kSkippedDestination},
    {"oldtprops", K::kSkippedDestination},
    {"operator", K::kSkippedDestination},
    {"page", K::kParagraphBreak},
    {"panose", K::kSkippedDestination},
    {"par", K::kPar},
    {"pard", K::kParagraphDefaults},
    {"password", K::kSkippedDestination},
    {"passwordhash", K::kSkippedDestination},
    {"pc", K::kPc},
    {"pca", K::kPca},
    {"pgdsctbl", K::kSkippedDestination},
    {"picprop", K::kSkippedDestination},
    {"pict", K::kKeptObject},
    {"plain", K::kPlain},
    {"pn", K::kSkippedDestination},
    {"pnseclvl", K::kSkippedDestination},
    {"pntext", K::kListText},
    {"pntxta", K::kSkippedDestination},
    {"pntxtb", K::kSkippedDestination},
    {"printim", K::kSkippedDestination},
    {"private", K::kSkippedDestination},
    {"propname", K::kSkippedDestination},
    {"protect", K::kProtect},
    {"protusertbl", K::kSkippedDestination},
    {"qc", K::kParagraphWord},
    {"qd", K::kParagraphWord},
    {"qj", K::kParagraphWord},
    {"ql", K::kParagraphWord},
    {"qmspace", K::kSymbol, 0x2005},
    {"qr", K::kParagraphWord},
    {"rdblquote", K::kSymbol, 0x201D},
    {"red", K::kRed},
    {"revtbl", K::kSkippedDestination},
    {"revtim", K::kSkippedDestination},
    {"ri", K::kParagraphWord},
    {"rin", K::kParagraphWord},
    {"row", K::kRowEnd},
    {"rquote", K::kSymbol, 0x2019},
    {"rsidtbl", K::kSkippedDestination},
    {"rtf", K::kRtf},
    {"rtlch", K::kRightToLeftCharacters},
    {"rtlmark", K::kSymbol, 0x200F},
    {"rtlpar", K::kRightToLeftParagraph},
    {"rxe", K::kSkippedDestination},
    {"sa", K::kParagraphWord},
    {"sb", K::kParagraphWord},
    {"sect", K::kParagraphBreak},
    {"shp", K::kKeptObject},
    {"shpinst", K::kSkippedDestination},
    {"shppict", K::kKeptObject},
    {"strike", K::kStrike},
    {"striked", K::kStrike},
    {"stylesheet", K::kSkippedDestination},
    {"subject", K::kSkippedDestination},
    {"tab", K::kSymbol, 0x0009},
    {"tc", K::kSkippedDestination},
    {"template", K::kSkippedDestination},
    {"themedata", K::kSkippedDestination},
    {"title", K::kSkippedDestination},
    {"trowd", K::kRowDefaults},
    {"tx", K::kParagraphWord},
    {"txe", K::kSkippedDestination},
    {"u", K::kUnicode},
    {"uc", K::kUnicodeSkip},
    {"ud", K::kUnicodeAlternative},
    {"ul", K::kUnderline},
    {"uld", K::kUnderline},
    {"uldash", K::kUnderline},
    {"uldashd", K::kUnderline},
    {"uldashdd", K::kUnderline},
    {"uldb", K::kUnderline},
    {"ulhwave", K::kUnderline},
    {"ulldash", K::kUnderline},
    {"ulnone", K::kUnderlineNone},
    {"ulth", K::kUnderline},
    {"ulthd", K::kUnderline},
    {"ulthdash", K::kUnderline},
    {"ulthdashd", K::kUnderline},
    {"ulthdashdd", K::kUnderline},
    {"ulthldash", K::kUnderline},
    {"ululdbwave", K::kUnderline},
    {"ulw", K::kUnderline},
    {"ulwave", K::kUnderline},
    {"upr", K::kUnicodePair},
    {"userprops", K::kSkippedDestination},
    {"wgrffmtfilter", K::kSkippedDestination},
    {"windowcaption", K::kSkippedDestination},
    {"writereservation", K::kSkippedDestination},
    {"writereservhash", K::kSkippedDestination},
    {"xe", K::kSkippedDestination},
    {"xform", K::kSkippedDestination},
    {"xmlattrname", K::kSkippedDestination},
    {"xmlattrvalue", K::kSkippedDestination},
    {"xmlclose", K::kSkippedDestination},
    {"xmlname", K::kSkippedDestination},
    {"xmlnstbl", K::kSkippedDestination},
    {"xmlopen", K::kSkippedDestination},
    {"zwbo", K::kSymbol, 0x200B},
    {"zwj", K::kSymbol, 0x200D},
    {"zwnbo", K::kSymbol, 0x2060},
    {"zwnj", K::kSymbol, 0x200C},
    {"|", K::kIgnored},
    {"~", K::kSymbol, 0x00A0},  // non-breaking space
};

// Compares each name with the one before it. A name that begins another sorts first, so "ulth"
// comes before "ulthd", and the punctuation names fall on both sides of the letters: "_" before
// "a", "|" and "~" after "z".
constexpr bool IsSorted() {
  for (std::size_t i = 1; i < std::size(kWords); ++i) {
    // Strictly less, so two equal names fail as well as two in the wrong order.
    if (!(kWords[i - 1].name < kWords[i].name)) return false;
  }
  return true;
}
// Lookups go through the hash table and do not need the order. What depends on it is the check for
// duplicates, since building the hash table would accept a name twice, and the choice of the first
// word for each keyword in kSpellings.
static_assert(IsSorted(), "the control word table must stay sorted by name");

}  // namespace

namespace {

// An open-addressing hash table over the word table, built at compile time, so that a lookup
// (the reader makes one for every control word of a file) hashes the name once and usually
// compares one entry. A name is hashed by its first eight bytes, packed into a number, and its
// length; the slot keeps that number, so that most comparisons are one of numbers.
constexpr std::uint64_t NamePrefix(std::string_view name) {
  std::uint64_t prefix = 0;
  const std::size_t length = name.size() < 8 ? name.size() : 8;
  // The first character lands in the lowest byte: "par" (0x70, 0x61, 0x72) gives 0x726170. Going
  // through unsigned char keeps a byte of 0x80 or more from being sign-extended over the higher
  // ones. At most eight bytes are taken, so the largest shift is 56.
  for (std::size_t i = 0; i < length; ++i)
    prefix |= std::uint64_t{static_cast<unsigned char>(name[i])} << (8 * i);
  return prefix;
}

constexpr int kSlotBits = 9;
// A power of two, so that masking with kSlotCount - 1 wraps a probe from slot 511 round to slot 0.
constexpr std::size_t kSlotCount = std::size_t{1} << kSlotBits;  // over twice the words
constexpr std::uint16_t kEmptySlot = 0xFFFF;
// The first condition leaves at least half of the 512 slots empty, and the probing loops rely on
// that: they stop only at an empty slot, so in a full table the search for an unknown name would
// never end. The second keeps a real index from being taken for the empty mark, and makes it fit
// 16 bits. Past 256 words, kSlotBits has to grow.
static_assert(std::size(kWords) * 2 <= kSlotCount && std::size(kWords) < kEmptySlot);

// The product wraps modulo 2^64 and its top nine bits give a slot from 0 to 511. The low nine bits
// would not do, as they depend only on the low nine bits of the sum, which is little more than the
// first character. Adding the length gives names with the same first eight bytes different sums:
// "ulthdash", "ulthdashd" and "ulthdashdd" add 8, 9 and 10.
constexpr std::size_t SlotOf(std::uint64_t prefix, std::size_t length) {
  return static_cast<std::size_t>(((prefix + length) * 0x9E3779B97F4A7C15u) >> (64 - kSlotBits));
}

struct Slot {
  // Means nothing while `word` is kEmptySlot, so `word` has to be tested first.
  std::uint64_t prefix = 0;
  std::uint16_t word = kEmptySlot;  // index into kWords
};

// Words are placed in table order, each in the first free slot at or after its own, wrapping at
// the end. FindControlWord walks the same path, so the starting slot and the step must stay the
// same in both. Nothing is ever removed, so no gap can open between a word and the slot its search
// starts from.
constexpr auto kSlots = [] {
  std::array<Slot, kSlotCount> slots{};
  for (std::size_t i = 0; i < std::size(kWords); ++i) {
    const std::uint64_t prefix = NamePrefix(kWords[i].name);
    std::size_t slot = SlotOf(prefix, kWords[i].name.size());
    while (slots[slot].word != kEmptySlot) slot = (slot + 1) & (kSlotCount - 1);
    slots[slot] = Slot{prefix, static_cast<std::uint16_t>(i)};
  }
  return slots;
}();

// Past the prefix; names are short, so a loop beats a call to memcmp.
bool SameTail(std::string_view a, std::string_view b) {
  // Needs names of equal length whose prefixes already matched. For names of up to eight
  // characters the loop does not run and the answer is true, the prefix having settled it; for
  // "passwordhash" only "hash" is compared.
  for (std::size_t i = 8; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace

// The match is exact, case included, and an unknown or empty name gives null. The pointer leads
// into the constant table, so it stays valid for the whole run and the caller does not own it.
const ControlWordInfo* FindControlWord(std::string_view name) {
  const std::uint64_t prefix = NamePrefix(name);
  // An empty slot ends the search: had the name been in the table, it would have been placed there
  // or earlier on this path.
  for (std::size_t slot = SlotOf(prefix, name.size()); kSlots[slot].word != kEmptySlot;
       slot = (slot + 1) & (kSlotCount - 1)) {
    // Another word that shares the path; the one sought may still follow, so the search goes on.
    if (kSlots[slot].prefix != prefix) continue;
    const ControlWordInfo& word = kWords[kSlots[slot].word];
    // Equal prefixes do not prove equal names: "password" and "passwordhash" have the same one,
    // and so would "b" followed by a zero byte and plain "b". The length tells these apart, and
    // must be compared first because SameTail reads both names up to the length of the first.
    if (word.name.size() == name.size() && SameTail(name, word.name)) return &word;
  }
  return nullptr;
}

namespace {

// The writer's spelling of each keyword: the first word of the table that carries it, except
// where the table holds several words of one keyword and the writer uses a later one.
constexpr auto kSpellings = [] {
  // Indexed by the keyword's number, with kCount as the size. A keyword that no word carries keeps
  // an empty spelling.
  std::array<std::string_view, static_cast<std::size_t>(Keyword::kCount)> spellings{};
  for (const ControlWordInfo& word : kWords) {
    auto& spelling = spellings[static_cast<std::size_t>(word.keyword)];
    // Keeps the first name met, so kStrike is spelled "strike" and not "striked". A new word that
    // sorts before the others of its keyword would therefore change what Spelling returns, unless
    // the keyword is set by name below.
    if (spelling.empty()) spelling = word.name;
  }
  // Table order alone would give "fbidi", the first of the font family words.
  spellings[static_cast<std::size_t>(Keyword::kFontFamily)] = "fnil";
  spellings[static_cast<std::size_t>(Keyword::kUnderline)] = "ul";
  return spellings;
}();

}  // namespace

// Gives one name per keyword, so it cannot stand for a keyword whose words differ in meaning: for
// kSymbol it returns "-", the optional hyphen, whatever the character. SymbolWordFor chooses by
// character instead.
std::string_view Spelling(Keyword keyword) {
  const auto index = static_cast<std::size_t>(keyword);
  // kCount itself, or any value beyond it, gives an empty view instead of a read past the array.
  return index < kSpellings.size() ? kSpellings[index] : std::string_view{};
}

// Covers fewer characters than the table reads: U+2014 is read from "emdash" but gives an empty
// view here, so a caller must be ready to write such a character another way. The names returned
// must stay in the table with the same code points, or text written with them would read back
// differently.
std::string_view SymbolWordFor(char32_t c) {
  switch (c) {
    case 0x0009:
      return "tab";
    case 0x2028:
      return "line";
    default:
      return {};
  }
}

}  // namespace richtext
