#include "richtext/rtf_writer.h"

#include <algorithm>
#include <bitset>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "richtext/control_words.h"
#include "richtext/encoding.h"
#include "richtext/rtf_tokenizer.h"

namespace richtext {
namespace {

constexpr int kDocumentCodepage = 1252;

// The on/off character formats, each with the words that turn it on and off.
struct ToggleFormat {
  bool CharFormat::*member;
  Keyword on;
  Keyword off;  // kUnknown: the "on" word with parameter 0
};
constexpr ToggleFormat kToggleFormats[] = {
    {&CharFormat::bold, Keyword::kBold, Keyword::kUnknown},
    {&CharFormat::italic, Keyword::kItalic, Keyword::kUnknown},
    {&CharFormat::underline, Keyword::kUnderline, Keyword::kUnderlineNone},
    {&CharFormat::strike, Keyword::kStrike, Keyword::kUnknown},
    {&CharFormat::protect, Keyword::kProtect, Keyword::kUnknown},
};

char HexDigit(int value) {
  return "0123456789abcdef"[value & 0xF];
}

// The ASCII characters whose byte a code page reads as another character (Johab reads 0x5C
// as U+20A9 WON SIGN): written as such a byte, they would not come back.
using AsciiSet = std::bitset<0x80>;

AsciiSet FindAsciiReadOtherwise(int codepage) {
  AsciiSet changed;
  if (encoding::FindSingleByteCodepage(codepage) != nullptr) return changed;  // ASCII-based
  encoding::Decoder decoder;
  for (int value = 1; value < 0x80; ++value) {
    const char byte = static_cast<char>(value);
    std::string decoded;
    decoder.Decode(codepage, std::string_view(&byte, 1), decoded);
    if (decoded != std::string_view(&byte, 1)) changed.set(static_cast<std::size_t>(value));
  }
  return changed;
}

// Worked out once per code page and process; null when the code page keeps all of ASCII.
const AsciiSet* AsciiReadOtherwise(int codepage) {
  static std::mutex mutex;
  static std::map<int, AsciiSet> sets;
  const std::lock_guard lock(mutex);
  auto found = sets.find(codepage);
  if (found == sets.end()) found = sets.emplace(codepage, FindAsciiReadOtherwise(codepage)).first;
  return found->second.any() ? &found->second : nullptr;
}

// Counts the groups a stretch of RTF opens and leaves open.
class OpenGroupCounter {
 public:
  void OnGroupBegin() { ++open_; }
  bool OnGroupEnd() {
    if (open_ > 0) --open_;
    return true;
  }
  void OnControlWord(std::string_view, const std::optional<std::int32_t>&) {}
  void OnHexByte(std::uint8_t) {}
  void OnText(std::string_view, bool) {}
  void OnBinary(std::string_view) {}
  std::size_t open() const { return open_; }

 private:
  std::size_t open_ = 0;
};

std::size_t GroupsLeftOpen(std::string_view rtf) {
  OpenGroupCounter counter;
  RtfTokenizer(rtf).Run(counter);
  return counter.open();
}

// The RTF being written. Each piece makes room once and is then written through a pointer:
// most pieces are a few bytes, for which the checks of std::string's appends cost more than
// the copy.
class Output {
 public:
  std::size_t size() const { return used_; }
  void reserve(std::size_t bytes) { Room(bytes); }

  void operator+=(char c) {
    *Room(1) = c;
    ++used_;
  }
  void operator+=(std::string_view bytes) { append(bytes); }
  void append(std::string_view bytes) {
    encoding::CopyBytes(Room(bytes.size()), bytes.data(), bytes.size());
    used_ += bytes.size();
  }
  void append(std::string_view bytes, std::size_t from, std::size_t count) {
    append(bytes.substr(from, count));
  }
  void append(std::size_t count, char c) {
    std::memset(Room(count), c, count);
    used_ += count;
  }

  // Room for `bytes` more bytes, to be written at the pointer and then counted by Advance.
  char* Room(std::size_t bytes) {
    if (text_.size() - used_ < bytes) [[unlikely]]
      Grow(bytes);
    return text_.data() + used_;
  }
  void Advance(std::size_t bytes) { used_ += bytes; }

  std::string Take() {
    text_.resize(used_);
    used_ = 0;
    return std::move(text_);
  }

 private:
  [[gnu::noinline]] void Grow(std::size_t bytes) {
    text_.resize(std::max(used_ + bytes, 2 * text_.size()));
  }

  std::string text_;  // its size is the room; the first used_ bytes are written
  std::size_t used_ = 0;
};

class RtfWriter {
 public:
  explicit RtfWriter(const Document& document, RtfEnding* ending = nullptr)
      : document_(document), ending_(ending) {}

  std::string Write() {
    CollectTables();
    out_.reserve(EstimateSize());
    out_ += '{';
    Word(Keyword::kRtf, 1);
    Word(Keyword::kAnsi);
    Word(Keyword::kAnsiCodepage, kDocumentCodepage);
    Word(Keyword::kDefaultFont, 0);
    Word(Keyword::kUnicodeSkip, 1);
    WriteFontTable();
    WriteColorTable();
    WriteKept(document_.header);
    out_ += '\n';
    pendingDelimiter_ = false;
    Word(Keyword::kParagraphDefaults);
    Word(Keyword::kPlain);
    if (!document_.fields.empty()) FindFieldsAfterParagraphs();
    for (std::size_t i = 0; i < document_.paragraphs.size(); ++i) {
      const Paragraph* previous = i > 0 ? &document_.paragraphs[i - 1] : nullptr;
      if (previous != nullptr) {
        // A field whose result goes on in the next paragraph stays open across the break.
        if (openField_ != 0 && fieldAfter_[i - 1] != openField_) CloseField();
        WriteParagraphEnd(*previous);
        out_ += '\n';  // ends the word as well as a space would
        pendingDelimiter_ = false;
      }
      paragraph_ = &document_.paragraphs[i];
      if (hasParagraphFormats_) {
        const ParagraphFormat& format = paragraph_->Format();
        // A row's definition comes before its first paragraph, and again where it changes.
        const bool rowBegins =
            !format.row.empty() && (previous == nullptr || !ContinuesRow(*previous) ||
                                    !(previous->Format().row == format.row));
        if (rowBegins) WriteKept(format.row);
        if (i > 0 || rowBegins) Word(Keyword::kParagraphDefaults);
        WriteParagraphWords();
        WriteKept(format.listText);
        WriteKept(format.kept);
      }
      if (i + 1 == document_.paragraphs.size()) NoteEnding(0);
      WriteRuns(*paragraph_);
    }
    if (openField_ != 0) CloseField();
    if (hasParagraphFormats_ && EndsRow(document_.paragraphs.back())) Word(Keyword::kRowEnd);
    out_ += "}\n";
    return out_.Take();
  }

  using FontKey = std::pair<std::string, int>;  // name and character set

  void WriteRuns(const Paragraph& paragraph) {
    cellTabs_ = paragraph.format && paragraph.format->inTable;  // a row's tabs end its cells
    cellWord_ = Spelling(cellTabs_ && InNestedTable(*paragraph.format) ? Keyword::kNestedCell
                                                                       : Keyword::kCell);
    const std::vector<KeptAt>& keptInText = paragraph.Format().keptInText;
    auto kept = keptInText.begin();
    std::size_t offset = 0;  // of the run in the paragraph's text
    for (const Run& run : paragraph.runs) {
      if (run.text.empty()) continue;
      const std::size_t end = offset + run.text.size();
      while (kept != keptInText.end() && kept->at <= offset) WriteKeptInText(*kept++);
      if (FieldOf(run) != openField_) {
        if (openField_ != 0) CloseField();
        if (FieldOf(run) != 0) OpenField(FieldOf(run));
      }
      // Words the model does not read end with a group around their run, not with a word.
      const bool grouped = !run.format.words.empty();
      const std::optional<CharFormat> outside = current_;
      if (grouped) {
        out_ += '{';
        pendingDelimiter_ = false;
      }
      WriteFormatChange(run.format);
      if (run.object != 0 && run.object <= document_.objects.size()) {
        WriteKept(document_.objects[run.object - 1].rtf);
      } else {
        WriteTextAmongKept(run, offset, end, kept, keptInText.end());
      }
      if (grouped) {
        out_ += '}';
        pendingDelimiter_ = false;
        current_ = outside;
      }
      offset = end;
    }
    while (kept != keptInText.end()) WriteKeptInText(*kept++);
    cellTabs_ = false;
  }

  // A run's text, with the pieces kept inside it at their places (moved on to a character's
  // start where an edit left one inside a character).
  void WriteTextAmongKept(const Run& run, std::size_t offset, std::size_t end,
                          std::vector<KeptAt>::const_iterator& kept,
                          std::vector<KeptAt>::const_iterator keptEnd) {
    const std::string_view text = run.text;
    std::size_t from = 0;
    for (; kept != keptEnd && kept->at < end; ++kept) {
      std::size_t cut = kept->at - offset;
      while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) ++cut;
      if (cut > from) WriteText(text.substr(from, cut - from), run.format.charset);
      from = std::max(from, cut);
      WriteKeptInText(*kept);
    }
    if (from < text.size()) WriteText(text.substr(from), run.format.charset);
  }

  // Kept RTF that may end in a word (\tab): text after it needs a blank.
  void WriteKeptInText(const KeptAt& kept) {
    WriteKept(kept.rtf);
    pendingDelimiter_ = EndsInWord(kept.rtf.rtf);
  }

  static bool EndsInWord(std::string_view rtf) {
    const std::size_t slash = rtf.rfind('\\');
    if (slash == std::string_view::npos || slash + 1 >= rtf.size()) return false;
    if (!std::isalpha(static_cast<unsigned char>(rtf[slash + 1]))) return false;
    return std::all_of(rtf.begin() + static_cast<std::ptrdiff_t>(slash) + 1, rtf.end(), [](char c) {
      return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
    });
  }

  void WriteParagraphEnd(const Paragraph& paragraph) {
    if (hasParagraphFormats_ && paragraph.Format().nestedRowEnds) {
      out_ += '{';
      Word(Keyword::kNoNestedTables);
      Word(Keyword::kPar);
      out_ += '}';
      return;
    }
    Word(hasParagraphFormats_ && EndsRow(paragraph) ? Keyword::kRowEnd : Keyword::kPar);
  }

  // A table inside a cell is at depth 2 (\itap2) or deeper.
  static bool InNestedTable(const ParagraphFormat& format) {
    for (std::size_t at = format.words.find("\\itap"); at != std::string::npos;
         at = format.words.find("\\itap", at + 1)) {
      const char* digits = format.words.c_str() + at + 5;
      if (std::isdigit(static_cast<unsigned char>(*digits))) return std::atoi(digits) >= 2;
    }
    return false;
  }

  static bool EndsRow(const Paragraph& paragraph) {
    return paragraph.Format().inTable && paragraph.Format().rowEnds;
  }
  static bool ContinuesRow(const Paragraph& paragraph) {
    return paragraph.Format().inTable && !paragraph.Format().rowEnds;
  }

  // Paragraphs appended to what `ending` wrote: nullopt where they need more than its tables.
  std::optional<std::string> WriteTail(const RtfEnding& ending) {
    if (!ending.resumable) return std::nullopt;
    for (const auto& font : ending.fonts) {
      fontIndex_.emplace(font, static_cast<int>(fonts_.size()));
      fonts_.push_back(font);
    }
    for (const Color& color : ending.colors)
      colorIndex_.emplace(Pack(color), colorIndex_.size() + 1);
    for (const Paragraph& paragraph : document_.paragraphs) {
      if (paragraph.format && !paragraph.format->IsPlain()) return std::nullopt;
      for (const Run& run : paragraph.runs) {
        if (run.text.empty()) continue;
        if (run.field != 0 || run.object != 0 || !run.format.words.empty() ||
            !fontIndex_.contains(FontKey{run.format.fontName, run.format.charset}))
          return std::nullopt;
        if (run.format.color && !colorIndex_.contains(Pack(*run.format.color))) return std::nullopt;
      }
    }
    colors_ = ending.colors;
    current_ = ending.format;
    pendingDelimiter_ = ending.wordOpen;
    for (std::size_t i = 0; i < document_.paragraphs.size(); ++i) {
      if (i > 0) {
        Word(Keyword::kPar);
        out_ += '\n';
        pendingDelimiter_ = false;
      }
      paragraph_ = &document_.paragraphs[i];
      if (i + 1 == document_.paragraphs.size()) NoteEnding(ending.lastParagraphAt);
      for (const Run& run : paragraph_->runs) {
        if (run.text.empty()) continue;
        WriteFormatChange(run.format);
        WriteText(run.text, run.format.charset);
      }
    }
    out_ += "}\n";
    return out_.Take();
  }

 private:
  // The last paragraph begins here, `base` bytes before out_.
  void NoteEnding(std::size_t base) {
    if (ending_ == nullptr) return;
    ending_->lastParagraphAt = base + out_.size();
    ending_->lastParagraph = *paragraph_;
    bool hasObject = false;
    for (const Run& run : paragraph_->runs) hasObject = hasObject || run.object != 0;
    ending_->resumable = !hasParagraphFormats_ && openField_ == 0 && !hasObject;
    ending_->fonts = fonts_;
    ending_->colors = colors_;
    ending_->format = current_;
    ending_->wordOpen = pendingDelimiter_;
  }

  std::uint32_t FieldOf(const Run& run) const {
    return run.field <= document_.fields.size() ? run.field : 0;
  }

  // For each paragraph, the field of the first run with text after it (0 for none).
  void FindFieldsAfterParagraphs() {
    fieldAfter_.assign(document_.paragraphs.size(), 0);
    std::uint32_t next = 0;
    for (std::size_t i = document_.paragraphs.size(); i-- > 0;) {
      fieldAfter_[i] = next;
      for (const Run& run : document_.paragraphs[i].runs) {
        if (run.text.empty()) continue;
        next = FieldOf(run);
        break;
      }
    }
  }

  // {\field{\*\fldinst INSTRUCTION}{\fldrslt RESULT}}: the result's formats end with its
  // group, so the writer goes back to the format in force before it.
  void OpenField(std::uint32_t field) {
    out_ += "{";
    Word(Keyword::kField);
    out_ += '{';
    Word(Keyword::kIgnorable);
    Word(Keyword::kFieldInstruction);
    const bool cellTabs = std::exchange(cellTabs_, false);  // an instruction's tab is a tab
    WriteText(document_.fields[field - 1].instruction, current_ ? current_->charset : 0);
    cellTabs_ = cellTabs;
    out_ += "}{";
    Word(Keyword::kFieldResult);
    openField_ = field;
    formatOutsideField_ = current_;
  }

  void CloseField() {
    out_ += "}}";
    pendingDelimiter_ = false;
    openField_ = 0;
    current_ = formatOutsideField_;
    // A paragraph begun inside the field took its format there; it ends outside.
    if (hasParagraphFormats_ && paragraph_ != nullptr) {
      Word(Keyword::kParagraphDefaults);
      WriteParagraphWords();
    }
  }

  void WriteParagraphWords() {
    const ParagraphFormat& format = paragraph_->Format();
    if (format.inTable) Word(Keyword::kInTable);
    if (format.direction == Direction::kLeftToRight) Word(Keyword::kLeftToRightParagraph);
    if (format.direction == Direction::kRightToLeft) Word(Keyword::kRightToLeftParagraph);
    if (format.words.empty()) return;
    out_ += format.words;
    pendingDelimiter_ = true;
  }

  // Kept RTF is a group (or groups) as read, with the writer's numbers for its fonts and
  // colours.
  void WriteKept(const KeptRtf& kept) {
    if (kept.empty()) return;
    std::size_t from = 0;
    auto font = kept.fonts.begin();
    auto color = kept.colors.begin();
    while (font != kept.fonts.end() || color != kept.colors.end()) {
      const bool fontFirst =
          color == kept.colors.end() || (font != kept.fonts.end() && font->at <= color->at);
      const std::size_t at = fontFirst ? font->at : color->at;
      out_.append(kept.rtf, from, at - from);
      out_ += std::to_string(fontFirst ? fontIndex_.at(FontKey{font->name, font->charset})
                                       : ColorNumber(color->color));
      if (fontFirst) {
        ++font;
      } else {
        ++color;
      }
      from = at;
    }
    out_.append(std::string_view(kept.rtf).substr(from));
    // A group the file it was read from broke off is closed, or it would take in all after it.
    out_.append(GroupsLeftOpen(kept.rtf), '}');
    pendingDelimiter_ = false;
  }

  void CollectTables() {
    const CharFormat* last = nullptr;  // runs in a row mostly share their font
    const auto addFont = [&](const CharFormat& format) {
      if (last != nullptr && last->fontName == format.fontName && last->charset == format.charset) {
        return;
      }
      last = &format;
      FontKey key{format.fontName, format.charset};
      if (fontIndex_.emplace(key, static_cast<int>(fonts_.size())).second) fonts_.push_back(key);
    };
    const CharFormat defaultFormat;
    addFont(defaultFormat);  // \deff0 and text of no run
    const auto addColor = [&](const Color& color) {
      if (colorIndex_.emplace(Pack(color), colors_.size() + 1).second) colors_.push_back(color);
    };
    const auto addKept = [&](const KeptRtf& kept) {
      for (const KeptRtf::Font& font : kept.fonts) {
        CharFormat format;
        format.fontName = font.name;
        format.charset = font.charset;
        last = nullptr;
        addFont(format);
        last = nullptr;  // it pointed at this local format
      }
      for (const KeptRtf::ColorNumber& color : kept.colors) addColor(color.color);
    };
    addKept(document_.header);
    for (const InlineObject& object : document_.objects) addKept(object.rtf);
    const ParagraphFormat* lastFormat = nullptr;
    for (const Paragraph& paragraph : document_.paragraphs) {
      if (paragraph.format && !paragraph.format->IsPlain() &&
          paragraph.format.get() != lastFormat) {
        hasParagraphFormats_ = true;
        lastFormat = paragraph.format.get();
        addKept(paragraph.format->listText);
        addKept(paragraph.format->row);
        addKept(paragraph.format->kept);
        for (const KeptAt& kept : paragraph.format->keptInText) addKept(kept.rtf);
      }
      for (const Run& run : paragraph.runs) {
        if (run.text.empty()) continue;
        addFont(run.format);
        if (run.format.color) addColor(*run.format.color);
        if (!run.format.words.empty()) addKept(run.format.words.rtf());
      }
    }
  }

  std::size_t EstimateSize() const {
    std::size_t size = 256;
    for (const Paragraph& paragraph : document_.paragraphs) {
      size += 6;
      for (const Run& run : paragraph.runs) size += run.text.size() + run.text.size() / 4 + 16;
    }
    for (const InlineObject& object : document_.objects) size += object.rtf.rtf.size() + 16;
    return size;
  }

  // 1-based number in the colour table; 0 is automatic.
  int ColorNumber(const Color& color) const {
    const auto found = colorIndex_.find(Pack(color));
    return found == colorIndex_.end() ? 0 : static_cast<int>(found->second);
  }

  static std::uint32_t Pack(const Color& color) {
    return static_cast<std::uint32_t>(color.r) << 16 | static_cast<std::uint32_t>(color.g) << 8 |
           color.b;
  }

  void Word(Keyword keyword) {
    const std::string_view spelling = Spelling(keyword);
    char* const at = out_.Room(1 + spelling.size());
    at[0] = '\\';
    encoding::CopyBytes(at + 1, spelling.data(), spelling.size());
    out_.Advance(1 + spelling.size());
    pendingDelimiter_ = true;
  }

  void Word(Keyword keyword, long long parameter) {
    Word(keyword);
    constexpr std::size_t kLongest = 20;  // digits and sign of a long long
    char* const at = out_.Room(kLongest);
    out_.Advance(static_cast<std::size_t>(std::to_chars(at, at + kLongest, parameter).ptr - at));
  }

  // A space ends the last control word when text follows it.
  void EndWords() {
    if (pendingDelimiter_) out_ += ' ';
    pendingDelimiter_ = false;
  }

  void WriteFontTable() {
    out_ += '{';
    Word(Keyword::kFontTable);
    for (std::size_t i = 0; i < fonts_.size(); ++i) {
      out_ += '{';
      Word(Keyword::kFont, static_cast<long long>(i));
      Word(Keyword::kFontFamily);
      Word(Keyword::kFontCharset, fonts_[i].second);
      EndWords();
      WriteText(fonts_[i].first, fonts_[i].second, /*inFontTable=*/true);
      out_ += ";}";
      pendingDelimiter_ = false;
    }
    out_ += '}';
    pendingDelimiter_ = false;
  }

  void WriteColorTable() {
    if (colors_.empty()) return;
    out_ += '{';
    Word(Keyword::kColorTable);
    out_ += ';';
    pendingDelimiter_ = false;
    for (const Color& color : colors_) {
      Word(Keyword::kRed, color.r);
      Word(Keyword::kGreen, color.g);
      Word(Keyword::kBlue, color.b);
      out_ += ';';
      pendingDelimiter_ = false;
    }
    out_ += '}';
  }

  void WriteFormatChange(const CharFormat& format) {
    if (current_ && *current_ == format) return;
    const CharFormat before = current_.value_or(DefaultReadFormat());
    if (format.fontName != before.fontName || format.charset != before.charset || !current_) {
      Word(Keyword::kFont, fontIndex_.at(FontKey{format.fontName, format.charset}));
    }
    if (format.sizeHalfPoints != before.sizeHalfPoints || !current_) {
      // Right-to-left and other complex-script text takes its size from \afs under \rtlch.
      Word(Keyword::kRightToLeftCharacters);
      Word(Keyword::kAssociatedFontSize, format.sizeHalfPoints);
      Word(Keyword::kLeftToRightCharacters);
      Word(Keyword::kFontSize, format.sizeHalfPoints);
    }
    for (const ToggleFormat& toggle : kToggleFormats) {
      if (format.*toggle.member == before.*toggle.member) continue;
      if (format.*toggle.member) {
        Word(toggle.on);
      } else if (toggle.off != Keyword::kUnknown) {
        Word(toggle.off);
      } else {
        Word(toggle.on, 0);
      }
    }
    if (format.color != before.color)
      Word(Keyword::kColor, format.color ? ColorNumber(*format.color) : 0);
    if (!format.words.empty() && !(format.words == before.words)) {
      WriteKept(format.words.rtf());
      pendingDelimiter_ = true;
    }
    current_ = format;
  }

  // What \plain leaves in force, which the first run is written against.
  static CharFormat DefaultReadFormat() { return CharFormat{}; }

  void WriteText(std::string_view text, int charset, bool inFontTable = false) {
    if (charset != tablesCharset_) UseCharset(charset);
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t plain = PlainAsciiLength(text, pos);
      if (asciiReadOtherwise_ != nullptr)
        plain = KeptAsciiLength(text.substr(pos, plain), *asciiReadOtherwise_);
      if (plain > 0) {
        EndWords();
        out_.append(text.substr(pos, plain));
        pos += plain;
        continue;
      }
      const unsigned char byte = static_cast<unsigned char>(text[pos]);
      if (byte >= 0x20 && byte < 0x7F) {
        WritePrintableAscii(byte, inFontTable);
        ++pos;
        continue;
      }
      WriteCharacter(encoding::NextCodePoint(text, pos), inFontTable);
    }
  }

  // The look-ups take a lock: done once per change of font.
  [[gnu::noinline]] void UseCharset(int charset) {
    tablesCharset_ = charset;
    codepage_ = encoding::CodepageForCharset(charset, kDocumentCodepage);
    singleByte_ = encoding::FindSingleByteCodepage(codepage_);
    asciiReadOtherwise_ = AsciiReadOtherwise(codepage_);
  }

  // A printable ASCII character that is not written as it is.
  void WritePrintableAscii(unsigned char byte, bool inFontTable) {
    if (asciiReadOtherwise_ != nullptr && asciiReadOtherwise_->test(byte)) {
      WriteUnicode(byte);  // its byte (for a backslash, \\) would read as another character
    } else if (byte == '\\' || byte == '{' || byte == '}') {
      EndWords();
      char* const at = out_.Room(2);
      at[0] = '\\';
      at[1] = static_cast<char>(byte);
      out_.Advance(2);
    } else if (byte == ';' && inFontTable) {
      WriteHex(byte);  // a literal ';' would end the font's name
    } else {
      EndWords();
      out_ += static_cast<char>(byte);
    }
  }

  // A control character or one beyond ASCII: a symbol word, the code page's bytes, or \uN.
  void WriteCharacter(char32_t c, bool inFontTable) {
    if (c < 0x80 && asciiReadOtherwise_ != nullptr && asciiReadOtherwise_->test(c))
      return WriteUnicode(c);
    if ((c == 0x0009 || c == 0x2028) && !inFontTable) {
      out_ += '\\';
      out_ += c == 0x0009 && cellTabs_ ? cellWord_ : SymbolWordFor(c);  // a row's tab
      pendingDelimiter_ = true;
      return;
    }
    if (c >= 0x80 && singleByte_ != nullptr) {
      if (const std::uint8_t encoded = singleByte_->Encode(c)) return WriteHex(encoded);
    } else if (c >= 0x80) {
      encoded_.clear();
      if (encoder_.Encode(codepage_, c, encoded_)) {
        for (const char b : encoded_) WriteHex(static_cast<unsigned char>(b));
        return;
      }
    }
    WriteUnicode(c);
  }

  // Length of the stretch at `pos` that is written as it is: printable ASCII but \ { } ;.
  // Looked at sixteen bytes at a time with the compiler's vector types.
  static std::size_t PlainAsciiLength(std::string_view text, std::size_t pos) {
    using Bytes = unsigned char __attribute__((vector_size(16)));
    constexpr std::size_t kWidth = sizeof(Bytes);
    const auto splat = [](unsigned char c) { return Bytes{} + c; };
    std::size_t end = pos;
    for (; end + kWidth <= text.size(); end += kWidth) {
      Bytes block;
      std::memcpy(&block, text.data() + end, kWidth);
      const auto special = (block < splat(0x20)) | (block >= splat(0x7F)) | (block == splat('\\')) |
                           (block == splat('{')) | (block == splat('}')) | (block == splat(';'));
      std::uint64_t halves[2];
      std::memcpy(halves, &special, kWidth);
      if (halves[0] != 0) return end + encoding::FirstMarkedByte(halves[0]) - pos;
      if (halves[1] != 0) return end + 8 + encoding::FirstMarkedByte(halves[1]) - pos;
    }
    while (end < text.size()) {
      const char c = text[end];
      if (c < 0x20 || c == 0x7F || c == '\\' || c == '{' || c == '}' || c == ';') break;
      ++end;
    }
    return end - pos;
  }

  // Length of the start of an ASCII stretch that the code page reads back as it is.
  static std::size_t KeptAsciiLength(std::string_view ascii, const AsciiSet& readOtherwise) {
    std::size_t length = 0;
    while (length < ascii.size() && !readOtherwise.test(static_cast<unsigned char>(ascii[length])))
      ++length;
    return length;
  }

  void WriteHex(unsigned char byte) {
    char* const at = out_.Room(4);
    at[0] = '\\';
    at[1] = '\'';
    at[2] = HexDigit(byte >> 4);
    at[3] = HexDigit(byte);
    out_.Advance(4);
    pendingDelimiter_ = false;
  }

  // \uN takes a signed 16-bit number; characters beyond it go as a UTF-16 pair. The \'3f
  // ('?') is the one-character fallback that \uc1 tells readers to skip.
  void WriteUnicode(char32_t c) {
    if (c >= 0x10000) {
      const char32_t offset = c - 0x10000;
      WriteUnicodeUnit(0xD800 + (offset >> 10));
      WriteUnicodeUnit(0xDC00 + (offset & 0x3FF));
      return;
    }
    WriteUnicodeUnit(c);
  }

  // Built in one piece: a list in another script has one of these for each character.
  void WriteUnicodeUnit(char32_t unit) {
    const long long value = unit > 0x7FFF ? static_cast<long long>(unit) - 0x10000 : unit;
    // '?' as a hex byte: no reader takes it, or a blank after it, for the end of the word.
    static constexpr std::string_view kFallback = "\\'3f";
    const std::string_view word = unicodeWord_;
    constexpr std::size_t kDigits = 6;  // -32768
    char* const piece = out_.Room(1 + word.size() + kDigits + kFallback.size());
    piece[0] = '\\';
    std::memcpy(piece + 1, word.data(), word.size());
    char* end =
        std::to_chars(piece + 1 + word.size(), piece + 1 + word.size() + kDigits, value).ptr;
    std::memcpy(end, kFallback.data(), kFallback.size());
    out_.Advance(static_cast<std::size_t>(end - piece) + kFallback.size());
    pendingDelimiter_ = false;
  }

  const Document& document_;
  RtfEnding* ending_;
  std::vector<FontKey> fonts_;
  std::map<FontKey, int> fontIndex_;
  std::vector<Color> colors_;
  std::map<std::uint32_t, std::size_t> colorIndex_;
  std::optional<CharFormat> current_;
  std::uint32_t openField_ = 0;
  bool hasParagraphFormats_ = false;  // else paragraphs are written without \pard each
  bool cellTabs_ = false;             // tabs are written as ends of table cells
  std::string_view cellWord_;         // the word that ends one of them
  const Paragraph* paragraph_ = nullptr;
  std::optional<CharFormat> formatOutsideField_;
  std::vector<std::uint32_t> fieldAfter_;
  encoding::Encoder encoder_;
  std::string encoded_;
  Output out_;
  bool pendingDelimiter_ = false;
  int tablesCharset_ = -1;  // the character set codepage_ and singleByte_ belong to
  int codepage_ = kDocumentCodepage;
  const encoding::SingleByteCodepage* singleByte_ = nullptr;
  const AsciiSet* asciiReadOtherwise_ = nullptr;  // of codepage_; null: all of ASCII is kept
  const std::string_view unicodeWord_ = Spelling(Keyword::kUnicode);
};

}  // namespace

std::string WriteRtf(const Document& document) {
  return RtfWriter(document).Write();
}

std::string WriteRtf(const Document& document, RtfEnding& ending) {
  return RtfWriter(document, &ending).Write();
}

std::optional<std::string> WriteRtfTail(const RtfEnding& ending, const std::vector<Paragraph>& tail,
                                        RtfEnding& next) {
  Document document;
  document.paragraphs = tail;
  if (document.paragraphs.empty()) document.paragraphs.emplace_back();
  return RtfWriter(document, &next).WriteTail(ending);
}

}  // namespace richtext
