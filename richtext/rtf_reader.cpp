#include "richtext/rtf_reader.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "richtext/control_words.h"
#include "richtext/encoding.h"
#include "richtext/rtf_diagnostics.h"
#include "richtext/rtf_tokenizer.h"

namespace richtext {
namespace {

constexpr int kDefaultCodepage = 1252;
constexpr int kRtfDefaultSizeHalfPoints = 24;  // 12 pt when a file names no size

enum class Destination : std::uint8_t {
  kText,
  kSkip,
  kFontTable,
  kColorTable,
  kUnicodePair,
  kFieldInstruction,
  kKeep,  // written down as RTF, to be written back as it came
};

enum FormatFlag : std::uint8_t {
  kBoldFlag = 1,
  kItalicFlag = 2,
  kUnderlineFlag = 4,
  kStrikeFlag = 8,
  kProtectFlag = 16,
};

// The character format of a group as the file states it (numbers, not yet looked up).
struct FormatState {
  int font = -1;  // -1 = the document's default font
  int size = kRtfDefaultSizeHalfPoints;
  int color = 0;
  std::uint8_t flags = 0;
  std::uint32_t field = 0;  // 1 + the field slot whose result this text is; 0 for none
  KeptWords words;          // other editors' character words in force
  bool operator==(const FormatState&) const = default;
};

struct GroupState {
  FormatState format;
  int unicodeSkip = 1;
  Destination destination = Destination::kText;
  Destination outsidePair = Destination::kText;      // where a \ud inside \upr goes back to
  bool ignorable = false;                            // the group began with \*
  std::uint16_t keptFrom = 0;                        // the depth its kept group began at
  bool noNestedTables = false;                       // its \par ends a nested table's row
  std::int32_t fieldGroup = -1;                      // the slot of the \field group this is in
  std::shared_ptr<const ParagraphFormat> paragraph;  // null: plain
  KeptRtf* keepInto = nullptr;                       // where kKeep text goes
};

// A field as it is read: its instruction, and the document's number for it once its result
// has text (0 until then).
struct FieldSlot {
  std::string instruction;
  std::uint32_t documentField = 0;
  std::size_t offset = 0;  // of its \field word
};

// A font table entry as it is read.
struct PendingFont {
  std::string name;
  int charset = 0;
  std::optional<int> codepage;
};

// A font table entry once read: its name is shared by every run in the font.
struct FontInfo {
  FontName name;
  int charset = 0;
  std::optional<int> codepage;
};

// Joins UTF-16 halves given by \uN into characters; a half without its partner is U+FFFD.
class SurrogateJoiner {
 public:
  template <typename Emit>
  void Feed(char32_t unit, Emit emit) {
    const char32_t high = high_;
    high_ = 0;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (high != 0) emit(encoding::kReplacement);
      high_ = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      emit(high != 0 ? 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00)
                     : encoding::kReplacement);
    } else {
      if (high != 0) emit(encoding::kReplacement);
      emit(unit);
    }
  }
  bool HasPending() const { return high_ != 0; }
  // Forgets a waiting high half; true when there was one.
  bool TakeLoneHigh() {
    const bool lone = high_ != 0;
    high_ = 0;
    return lone;
  }

 private:
  char32_t high_ = 0;
};

char32_t UnicodeParameter(std::int32_t value) {
  const std::int64_t unit = value < 0 ? std::int64_t{value} + 65536 : value;
  if (unit < 0 || unit > 0x10FFFF) return encoding::kReplacement;
  return static_cast<char32_t>(unit);
}

bool UnicodeParameterFits(std::int32_t value) {
  return value >= -65536 && value <= 0x10FFFF;
}

bool IsHighSurrogate(char32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

std::size_t CountReplacements(std::string_view utf8) {
  std::size_t count = 0;
  for (std::size_t at = utf8.find("\xEF\xBF\xBD"); at != std::string_view::npos;
       at = utf8.find("\xEF\xBF\xBD", at + 3))
    ++count;
  return count;
}

// The UTF-8 text of the run being gathered. Each append makes room once instead of checking
// the capacity at every byte; the buffer is kept from run to run.
class RunText {
 public:
  RunText() { Grow(256); }

  bool empty() const { return size_ == 0; }
  std::string_view view() const { return {data_.get(), size_}; }
  void clear() { size_ = 0; }

  void Append(std::string_view bytes) {
    encoding::CopyBytes(Room(bytes.size()), bytes.data(), bytes.size());
    size_ += bytes.size();
  }

  // Text of at most kShortText bytes, copied as that many whatever its length, with no branch
  // on it to mispredict: kShortText bytes from its start must be readable.
  static constexpr std::size_t kShortText = 64;
  void AppendShort(std::string_view bytes) {
    std::memcpy(Room(kShortText), bytes.data(), kShortText);
    size_ += bytes.size();
  }

  // Surrogates and values beyond U+10FFFF are written as U+FFFD. The bytes are written where
  // they go, not gathered and copied: a copy of bytes just stored one at a time stalls.
  [[gnu::always_inline]] void AppendChar(char32_t c) {
    const auto byte = [](char32_t value) { return static_cast<char>(value); };
    char* const out = Room(4);
    if (c < 0x80) {
      out[0] = byte(c);
      size_ += 1;
      return;
    }
    if (c < 0x800) {
      out[0] = byte(0xC0 | (c >> 6));
      out[1] = byte(0x80 | (c & 0x3F));
      size_ += 2;
      return;
    }
    if ((c >= 0xD800 && c <= 0xDFFF) || c >= 0x110000) c = encoding::kReplacement;
    if (c < 0x10000) {
      out[0] = byte(0xE0 | (c >> 12));
      out[1] = byte(0x80 | ((c >> 6) & 0x3F));
      out[2] = byte(0x80 | (c & 0x3F));
      size_ += 3;
      return;
    }
    out[0] = byte(0xF0 | (c >> 18));
    out[1] = byte(0x80 | ((c >> 12) & 0x3F));
    out[2] = byte(0x80 | ((c >> 6) & 0x3F));
    out[3] = byte(0x80 | (c & 0x3F));
    size_ += 4;
  }

  void AppendEncoded(const encoding::Utf8Char& c) {
    std::memcpy(Room(sizeof c.bytes), c.bytes.data(), sizeof c.bytes);
    size_ += c.length;
  }

  // Bytes of a single-byte code page: ASCII stretches are copied as they are.
  void AppendDecoded(const encoding::SingleByteCodepage& table, std::string_view bytes) {
    // A byte becomes at most three bytes of UTF-8; each is written four bytes wide.
    char* const start = Room(bytes.size() * sizeof(encoding::Utf8Char::bytes));
    char* out = start;
    while (!bytes.empty()) {
      const std::size_t ascii = encoding::AsciiPrefixLength(bytes);
      std::memcpy(out, bytes.data(), ascii);
      out += ascii;
      if (ascii == bytes.size()) break;
      const encoding::Utf8Char& c = table.toUtf8[static_cast<std::uint8_t>(bytes[ascii])];
      std::memcpy(out, c.bytes.data(), sizeof c.bytes);
      out += c.length;
      bytes.remove_prefix(ascii + 1);
    }
    size_ += static_cast<std::size_t>(out - start);
  }

 private:
  char* Room(std::size_t bytes) {
    if (capacity_ - size_ < bytes) Grow(bytes);
    return data_.get() + size_;
  }

  [[gnu::noinline]] void Grow(std::size_t bytes) {
    const std::size_t wanted = size_ + bytes;
    std::size_t capacity = capacity_ == 0 ? 256 : capacity_;
    while (capacity < wanted) capacity *= 2;
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ > 0) std::memcpy(grown.get(), data_.get(), size_);
    data_ = std::move(grown);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

class DocumentBuilder final : public RtfListener {
 public:
  explicit DocumentBuilder(std::string_view input) : input_(input) {
    document_.paragraphs.clear();
    document_.paragraphs.reserve(input.size() / 48 + 1);  // a favourites line takes about 60 bytes
    StartParagraph();
  }

  // Runs are committed only when they hold text, and a run of the format of the run before it
  // joins that run, so the document needs no Normalize afterwards.
  Document Finish() {
    if (!stack_.empty()) Note(RtfProblem::kUnclosedGroup, input_.size());
    if (surrogates_.HasPending() && !stack_.empty()) EmitLoneSurrogate();
    CloseCutOffKeptGroups();
    if (objectDepth_ != 0 && !stack_.empty()) FinishObject();
    CommitRun();
    FlushInstruction();
    if (!fieldSlots_.empty()) FinishFields();
    document_.paragraphs.back().format =
        FinishedParagraph(stack_.empty() ? outerParagraph_ : stack_.back().paragraph);
    DropEmptyRowAtTheEnd();
    return std::move(document_);
  }

  // Read from `tokenizer`, whose position gives the offsets of groups.
  void ReadBy(const RtfTokenizer& tokenizer) { tokenizer_ = &tokenizer; }

  void OnProblem(RtfProblem problem, std::size_t offset) { Note(problem, offset); }

  // In the order of their offsets.
  RtfDiagnostics TakeDiagnostics() {
    std::stable_sort(
        diagnostics_.begin(), diagnostics_.end(),
        [](const RtfDiagnostic& a, const RtfDiagnostic& b) { return a.offset < b.offset; });
    return std::move(diagnostics_);
  }

  // A kept group the end of the file cut off is closed there, as the writer closes it, so that
  // what is kept reads back the same.
  [[gnu::noinline]] void CloseCutOffKeptGroups() {
    std::size_t root = stack_.size();
    while (root > 0 && stack_[root - 1].destination == Destination::kKeep) --root;
    if (root < stack_.size()) stack_.back().keepInto->rtf.append(stack_.size() - root, '}');
  }

  // The empty paragraph a file's last \row leaves is no row of its own.
  [[gnu::noinline]] void DropEmptyRowAtTheEnd() {
    auto& paragraphs = document_.paragraphs;
    if (paragraphs.size() < 2 || !paragraphs.back().runs.empty()) return;
    const ParagraphFormat& before = paragraphs[paragraphs.size() - 2].Format();
    const ParagraphFormat& last = paragraphs.back().Format();
    if (!before.inTable || !before.rowEnds || !last.inTable || last.rowEnds ||
        !last.keptInText.empty())
      return;
    auto plain = std::make_shared<ParagraphFormat>(last);
    plain->inTable = false;
    plain->row = KeptRtf{};
    paragraphs.back().format = plain->IsPlain() ? nullptr : std::move(plain);
  }

  void OnGroupBegin() override {
    if (skipRemaining_ > 0) [[unlikely]]
      Note(RtfProblem::kShortFallback, BraceOffset());
    skipRemaining_ = 0;
    FlushInstruction();
    if (stack_.size() >= kMaxRtfGroupDepth || KeptTooDeep()) {
      if (overflowDepth_ == 0) Note(RtfProblem::kNestingTooDeep, BraceOffset());
      ++overflowDepth_;
      return;
    }
    if (!stack_.empty() && stack_.back().destination == Destination::kKeep) {
      stack_.back().keepInto->rtf += '{';
      wordOpenIn_ = nullptr;
    }
    GroupState inner = stack_.empty() ? GroupState{} : stack_.back();
    inner.ignorable = false;
    stack_.push_back(inner);
  }

  // A kept group's groups go no deeper than they may where the writer puts the group (in a run's
  // group in a link's result), so that it reads back the same from there.
  bool KeptTooDeep() const {
    return !stack_.empty() && stack_.back().keptFrom != 0 &&
           stack_.size() - stack_.back().keptFrom >= kMaxRtfGroupDepth - kDeepestKeptGroup;
  }
  static constexpr std::size_t kDeepestKeptGroup = 8;

  bool OnGroupEnd() override {
    if (skipRemaining_ > 0) [[unlikely]]
      Note(RtfProblem::kShortFallback, BraceOffset());
    skipRemaining_ = 0;
    if (overflowDepth_ > 0) {
      --overflowDepth_;
      return true;
    }
    if (stack_.empty()) return false;
    if (stack_.back().ignorable) [[unlikely]]
      Note(RtfProblem::kStarWithoutWord, starAt_);
    if (stack_.back().destination == Destination::kColorTable && colorGiven_) [[unlikely]]
      Note(RtfProblem::kUnterminatedColour, BraceOffset());
    FlushInstruction();
    if (stack_.back().destination == Destination::kKeep) CloseKeptGroup();
    if (stack_.back().destination == Destination::kFontTable) CommitFont();
    if (surrogates_.HasPending()) EmitLoneSurrogate();
    if (stack_.size() == 1) {
      FlushPending();
      outerParagraph_ = stack_.back().paragraph;
    }
    stack_.pop_back();
    formatMayDiffer_ = true;
    return !stack_.empty();
  }

  [[gnu::always_inline]] void OnControlWord(std::string_view name,
                                            const std::optional<std::int32_t>& parameter) override {
    if (stack_.empty()) return;
    if (skipRemaining_ > 0) {
      --skipRemaining_;
      return;
    }
    GroupState& state = stack_.back();
    // The two most frequent words of a list, \uN (text in other scripts) and \par, in the
    // text, without a look-up.
    if (state.destination == Destination::kText && !state.ignorable) {
      if (name.size() == 1 && name[0] == 'u' && parameter) {
        const char32_t c = UnicodeParameter(*parameter);
        if (c < 0xD800 && !surrogates_.HasPending()) [[likely]] {
          AppendCharNow(c);
        } else {
          AppendUnicodeWord(*parameter, WordOffset(name));
        }
        skipRemaining_ = state.unicodeSkip;
        return;
      }
      if (name.size() == 3 && name[0] == 'p' && name[1] == 'a' && name[2] == 'r') {
        return EndParagraph();
      }
    }
    OtherControlWord(state, name, parameter);
  }

  [[gnu::noinline]] void OtherControlWord(GroupState& state, std::string_view name,
                                          const std::optional<std::int32_t>& parameter) {
    wordAt_ = WordOffset(name);
    if (state.destination == Destination::kKeep) {
      if (objectInto_ != nullptr) NoteObjectWord(name, parameter);
      return KeepWord(*state.keepInto, name, parameter);
    }
    const ControlWordInfo* word = FindControlWord(name);
    const bool ignorable = state.ignorable;
    state.ignorable = false;
    if (word == nullptr) {
      if (ignorable) {
        KeepOrSkipDestination(state, name, name, true);  // a destination we do not know
      } else if (state.destination == Destination::kFieldInstruction) {
        KeepSwitch(name, parameter);
      } else if (capturingRow_ && state.destination == Destination::kText) {
        KeepWord(rowDefinition_, name, parameter);  // cell widths, borders, shading
      } else if (state.destination == Destination::kText) {
        KeepUnknownWord(name, parameter);
      }
      return;
    }
    capturingRow_ = false;
    if (word->keyword == Keyword::kIgnorable) {
      state.ignorable = true;
      starAt_ = wordAt_;
      return;
    }
    if (ignorable && word->keyword == Keyword::kSkippedDestination)
      return KeepOrSkipDestination(state, word->name, name, true);
    if (ignorable && word->keyword != Keyword::kUnicodeAlternative &&
        word->keyword != Keyword::kFieldResult && word->keyword != Keyword::kFieldInstruction &&
        word->keyword != Keyword::kKeptListTable && word->keyword != Keyword::kListText &&
        word->keyword != Keyword::kKeptObject && word->keyword != Keyword::kFontTable &&
        word->keyword != Keyword::kColorTable) {
      state.destination = Destination::kSkip;
      return;
    }
    switch (state.destination) {
      case Destination::kText:
        if (word->keyword == Keyword::kKeptListTable || word->keyword == Keyword::kListText)
          return StartKeeping(*word, name, ignorable);
        if (word->keyword == Keyword::kKeptObject)
          return StartKeepingObject(*word, name, ignorable);
        return TextWord(*word, name, parameter, ignorable);
      case Destination::kFontTable:
        return FontTableWord(*word, parameter);
      case Destination::kColorTable:
        return ColorTableWord(*word, parameter);
      case Destination::kUnicodePair:
        if (word->keyword == Keyword::kUnicodeAlternative) state.destination = state.outsidePair;
        return;
      case Destination::kFieldInstruction:
        return FieldInstructionWord(*word, parameter);
      case Destination::kSkip:
      case Destination::kKeep:
        return;
    }
  }

  [[gnu::always_inline]] void OnHexByte(std::uint8_t byte) override {
    if (stack_.empty()) return;
    if (skipRemaining_ > 0) {
      --skipRemaining_;
      return;
    }
    const char c = static_cast<char>(byte);
    switch (stack_.back().destination) {
      case Destination::kText:
        return AppendByte(byte, HexByteOffset());
      case Destination::kFontTable:
        return AddFontNameByte(c, HexByteOffset());
      case Destination::kFieldInstruction:
        return AddInstructionBytes(std::string_view(&c, 1));
      case Destination::kKeep:
        return KeepHex(*stack_.back().keepInto, byte);
      default:
        return;
    }
  }

  void OnText(std::string_view bytes, bool ascii) override {
    if (stack_.empty()) return;
    if (skipRemaining_ > 0) {
      const auto skip = static_cast<std::size_t>(skipRemaining_);
      const std::size_t skipped = bytes.size() < skip ? bytes.size() : skip;
      skipRemaining_ -= static_cast<int>(skipped);
      bytes.remove_prefix(skipped);
      if (bytes.empty()) return;
    }
    if (stack_.back().ignorable) [[unlikely]]
      Note(RtfProblem::kStarWithoutWord, starAt_);
    switch (stack_.back().destination) {
      case Destination::kText:
        return AppendBytes(bytes, ascii);
      case Destination::kFontTable:
        return FontTableText(bytes);
      case Destination::kColorTable:
        return ColorTableText(bytes);
      case Destination::kFieldInstruction:
        return AddInstructionBytes(bytes);
      case Destination::kKeep:
        return KeepTextHere(bytes);
      default:
        return;
    }
  }

  // Body text is read here rather than token by token: text, \'hh, \uN and the characters
  // it skips, \par, line ends. The first other token is left to the tokenizer; what is read
  // is what its tokens would give.
  std::size_t ReadAhead(std::string_view input, std::size_t pos) {
    if (stack_.empty() || stack_.back().destination != Destination::kText ||
        stack_.back().ignorable)
      return pos;
    const char* const bytes = input.data();
    const std::size_t size = input.size();
    while (pos < size) {
      const char c = bytes[pos];
      if (c == '\\') {
        const std::size_t next = BodyControl(bytes, size, pos);
        if (next == pos) return pos;
        pos = next;
      } else if (c == '{' || c == '}') {
        return pos;
      } else if (c == '\r' || c == '\n' || c == '\0') {
        ++pos;
      } else {
        const tokenizer_detail::TextSpan span =
            tokenizer_detail::ScanText(std::string_view(bytes + pos, size - pos));
        BodyText(std::string_view(bytes + pos, span.length), span.ascii);
        pos += span.length;
      }
    }
    return pos;
  }

  void OnBinary(std::string_view data) override {
    if (skipRemaining_ > 0) --skipRemaining_;  // counts as one character; never shown
    if (stack_.empty() || stack_.back().destination != Destination::kKeep) return;
    std::string& rtf = stack_.back().keepInto->rtf;
    rtf += "\\bin" + std::to_string(data.size()) + ' ';
    wordOpenIn_ = nullptr;
    rtf += data;
    if (stack_.size() == pictDepth_) objectInto_->picture += data;
  }

 private:
  // --- what was repaired or refused -----------------------------------------------------

  // A problem both the tokenizer and the reader see is noted once.
  [[gnu::noinline]] void Note(RtfProblem problem, std::size_t offset) {
    const RtfDiagnostic diagnostic{problem, offset};
    if (!diagnostics_.empty() && diagnostics_.back() == diagnostic) return;
    if (diagnostics_.size() < kMaxRtfDiagnostics) diagnostics_.push_back(diagnostic);
  }

  std::size_t OffsetOf(const char* inInput) const {
    return static_cast<std::size_t>(inInput - input_.data());
  }
  // The offset of the backslash of a word the tokenizer handed over.
  std::size_t WordOffset(std::string_view name) const {
    const auto address = [](const char* p) { return reinterpret_cast<std::uintptr_t>(p); };
    const bool inInput = address(name.data()) > address(input_.data()) &&
                         address(name.data()) <= address(input_.data() + input_.size());
    return inInput ? OffsetOf(name.data()) - 1 : tokenizer_->Position();
  }
  // The offsets of the brace, or the \'hh, the tokenizer has just handed over.
  std::size_t BraceOffset() const { return tokenizer_->Position() - 1; }
  std::size_t HexByteOffset() const { return tokenizer_->Position() - 4; }

  // A \ucN count: a negative one counts none.
  int SkipCount(const std::optional<std::int32_t>& parameter, std::size_t at) {
    if (parameter && *parameter < 0) Note(RtfProblem::kBadParameter, at);
    return parameter && *parameter > 0 ? *parameter : 0;
  }

  // \f and \cf numbers the tables do not hold.
  [[gnu::noinline]] void CheckTableNumber(Keyword keyword,
                                          const std::optional<std::int32_t>& parameter) {
    const std::int32_t number = parameter.value_or(0);
    if (number < 0) return Note(RtfProblem::kBadParameter, wordAt_);
    if (keyword == Keyword::kFont && !fonts_.contains(number))
      Note(RtfProblem::kUnknownFont, wordAt_);
    if (keyword == Keyword::kColor && number > 0 &&
        static_cast<std::size_t>(number) >= colors_.size())
      Note(RtfProblem::kUnknownColour, wordAt_);
  }

  // --- body text -------------------------------------------------------------------------

  [[gnu::always_inline]] void BodyText(std::string_view bytes, bool ascii) {
    if (skipRemaining_ > 0) [[unlikely]] {
      const auto skip = static_cast<std::size_t>(skipRemaining_);
      const std::size_t skipped = bytes.size() < skip ? bytes.size() : skip;
      skipRemaining_ -= static_cast<int>(skipped);
      bytes.remove_prefix(skipped);
      if (bytes.empty()) return;
    }
    AppendBytes(bytes, ascii);
  }

  // The control word or symbol at `pos` when it is one ReadAhead takes (\'hh, \uN, \par):
  // read, and the offset after it; else `pos`.
  [[gnu::always_inline]] std::size_t BodyControl(const char* bytes, std::size_t size,
                                                 std::size_t pos) {
    if (pos + 1 >= size) return pos;
    switch (bytes[pos + 1]) {
      case '\'':
        return BodyHexByte(bytes, size, pos);
      case 'u':
        return UnicodeWord(bytes, size, pos);
      case 'p':
        return ParagraphWord(bytes, size, pos);
      default:
        return pos;
    }
  }

  // The byte of the two hexadecimal digits at `at`, or -1.
  [[gnu::always_inline]] static int HexByteAt(const char* bytes, std::size_t size, std::size_t at) {
    if (at + 1 >= size) return -1;
    const int high = tokenizer_detail::HexValue(bytes[at]);
    const int low = tokenizer_detail::HexValue(bytes[at + 1]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
  }

  // A broken \'hh is left to the tokenizer, which drops it.
  [[gnu::always_inline]] std::size_t BodyHexByte(const char* bytes, std::size_t size,
                                                 std::size_t pos) {
    const int byte = HexByteAt(bytes, size, pos + 2);
    if (byte < 0) return pos;
    if (skipRemaining_ > 0) {
      --skipRemaining_;
    } else {
      AppendByte(static_cast<std::uint8_t>(byte), pos);
    }
    return pos + 4;
  }

  // \uN, and with it the character after it that stands in for it (\uc1, the usual count).
  [[gnu::always_inline]] std::size_t UnicodeWord(const char* bytes, std::size_t size,
                                                 std::size_t pos) {
    if (skipRemaining_ == 0 && size - pos >= kUnicodeWordReach && stack_.back().unicodeSkip == 1) {
      const std::size_t end = UsualUnicodeWord(bytes, pos);
      if (end != pos) return end;
    }
    std::size_t end = pos + 2;
    if (end < size && tokenizer_detail::IsLetter(bytes[end])) return pos;
    std::int32_t parameter = 0;
    if (!tokenizer_detail::ReadParameter(bytes, size, end, parameter)) return pos;
    if (end < size && bytes[end] == ' ') ++end;  // the delimiter belongs to the word
    if (skipRemaining_ > 0) {
      --skipRemaining_;
      return end;
    }
    const char32_t c = UnicodeParameter(parameter);
    if (c < 0xD800 && !surrogates_.HasPending()) [[likely]] {
      AppendCharNow(c);
    } else {
      AppendUnicodeWord(parameter, pos);
    }
    return SkipFallback(bytes, size, end, stack_.back().unicodeSkip);
  }

  // The bytes UsualUnicodeWord may look at: \u-, eight digits, a blank and \'hh.
  static constexpr std::size_t kUnicodeWordReach = 3 + 8 + 1 + 4;

  // \uN as most files write it: at most seven digits, then a \'hh or a plain byte that it
  // skips. Read without a check of the input's end (the caller leaves kUnicodeWordReach bytes);
  // `pos` for any other form.
  [[gnu::always_inline]] std::size_t UsualUnicodeWord(const char* bytes, std::size_t pos) {
    const bool negative = bytes[pos + 2] == '-';
    std::size_t end = pos + 2 + negative;
    const tokenizer_detail::LeadingDigits digits = tokenizer_detail::EightDigitsAt(bytes + end);
    if (digits.count == 0 || digits.count == 8) return pos;
    end += digits.count;
    end += bytes[end] == ' ';  // the delimiter belongs to the word
    if (bytes[end] == '\\') {
      if (bytes[end + 1] != '\'' || HexByteAt(bytes, end + 4, end + 2) < 0) return pos;
      end += 4;
    } else if (tokenizer_detail::kSpecial[static_cast<unsigned char>(bytes[end])]) {
      return pos;
    } else {
      end += 1;
    }
    const auto magnitude = static_cast<std::int32_t>(digits.value);
    const std::int32_t parameter = negative ? -magnitude : magnitude;
    const char32_t c = UnicodeParameter(parameter);
    if (c < 0xD800 && !surrogates_.HasPending()) [[likely]] {
      AppendCharNow(c);
    } else {
      AppendUnicodeWord(parameter, pos);
    }
    return end;
  }

  // Passes over the one character after \uN when it is a plain byte or a \'hh; for another
  // count, or anything else, the tokens that follow are counted off as they come.
  [[gnu::always_inline]] std::size_t SkipFallback(const char* bytes, std::size_t size,
                                                  std::size_t pos, int count) {
    if (count == 1 && pos < size) {
      const char c = bytes[pos];
      if (c == '\\' && pos + 1 < size && bytes[pos + 1] == '\'' &&
          HexByteAt(bytes, size, pos + 2) >= 0)
        return pos + 4;
      if (!tokenizer_detail::kSpecial[static_cast<unsigned char>(c)]) return pos + 1;
    }
    skipRemaining_ = count;
    return pos;
  }

  // \par, with or without a parameter.
  std::size_t ParagraphWord(const char* bytes, std::size_t size, std::size_t pos) {
    std::size_t end = pos + 4;
    if (end > size || bytes[pos + 2] != 'a' || bytes[pos + 3] != 'r') return pos;
    if (end < size && tokenizer_detail::IsLetter(bytes[end])) return pos;
    std::int32_t parameter = 0;
    tokenizer_detail::ReadParameter(bytes, size, end, parameter);
    if (end < size && bytes[end] == ' ') ++end;  // the delimiter belongs to the word
    if (skipRemaining_ > 0) {
      --skipRemaining_;
    } else {
      EndParagraph();
    }
    return end;
  }

  void TextWord(const ControlWordInfo& word, std::string_view name,
                const std::optional<std::int32_t>& parameter, bool ignorable) {
    formatMayDiffer_ = true;
    if (word.keyword == Keyword::kSkippedDestination)
      return KeepOrSkipDestination(stack_.back(), word.name, name, ignorable);
    if (FormatWord(word.keyword, parameter) || CodepageWord(word.keyword, parameter) ||
        DestinationWord(word.keyword) || ParagraphFormatWord(word, parameter))
      return;
    GroupState& state = stack_.back();
    switch (word.keyword) {
      case Keyword::kUnicodeSkip:
        state.unicodeSkip = SkipCount(parameter, wordAt_);
        break;
      case Keyword::kUnicode:
        if (!parameter) return KeepInText("\\u");  // no character: kept, no fallback skipped
        AppendUnicodeWord(*parameter, wordAt_);
        skipRemaining_ = state.unicodeSkip;
        break;
      case Keyword::kSymbol:
        // A tab in a cell is no end of the cell, which a tab in a row's text is.
        if (word.symbol == 0x0009 && state.paragraph && state.paragraph->inTable)
          return KeepTabInCell();
        AppendChar(word.symbol);
        break;
      case Keyword::kPar:
      case Keyword::kParagraphBreak:
        EndParagraph();
        break;
      case Keyword::kRowEnd:
      case Keyword::kCell:
      case Keyword::kNestedCell:
      case Keyword::kInTable:
      case Keyword::kRowDefaults:
        TableWord(word.keyword, name);
        break;
      case Keyword::kNoNestedTables:
        state.noNestedTables = true;
        break;
      case Keyword::kField:
        state.fieldGroup = static_cast<std::int32_t>(fieldSlots_.size());
        fieldSlots_.push_back({.offset = wordAt_});
        break;
      case Keyword::kFieldResult:
        if (state.fieldGroup >= 0)
          state.format.field = static_cast<std::uint32_t>(state.fieldGroup) + 1;
        break;
      default:
        break;
    }
  }

  // The words of the paragraph's format; false for any other word.
  bool ParagraphFormatWord(const ControlWordInfo& word,
                           const std::optional<std::int32_t>& parameter) {
    switch (word.keyword) {
      case Keyword::kParagraphDefaults:
        stack_.back().paragraph.reset();
        paragraphsBegun_ = true;
        paragraphDepth_ = stack_.size();
        textAtParagraphDefaults_ = TextSoFar();
        return true;
      case Keyword::kParagraphWord:
        ChangeParagraph([&](ParagraphFormat& paragraph) {
          paragraph.words += '\\';
          paragraph.words += word.name;
          if (parameter) paragraph.words += std::to_string(*parameter);
        });
        return true;
      case Keyword::kLeftToRightParagraph:
      case Keyword::kRightToLeftParagraph:
        ChangeParagraph([&](ParagraphFormat& paragraph) {
          paragraph.direction = word.keyword == Keyword::kLeftToRightParagraph
                                    ? Direction::kLeftToRight
                                    : Direction::kRightToLeft;
        });
        return true;
      default:
        return false;
    }
  }

  // The character format's words; false for any other word.
  bool FormatWord(Keyword keyword, const std::optional<std::int32_t>& parameter) {
    FormatState& format = stack_.back().format;
    const bool on = !parameter || *parameter != 0;
    const auto setFlag = [&](std::uint8_t flag, bool value) {
      format.flags = static_cast<std::uint8_t>(value ? format.flags | flag : format.flags & ~flag);
      return true;
    };
    switch (keyword) {
      case Keyword::kPlain:
        format = FormatState{.field = format.field};  // still the same field's result
        return true;
      case Keyword::kBold:
        return setFlag(kBoldFlag, on);
      case Keyword::kItalic:
        return setFlag(kItalicFlag, on);
      case Keyword::kUnderline:
        return setFlag(kUnderlineFlag, on);
      case Keyword::kUnderlineNone:
        return setFlag(kUnderlineFlag, false);
      case Keyword::kStrike:
        return setFlag(kStrikeFlag, on);
      case Keyword::kProtect:
        return setFlag(kProtectFlag, on);
      case Keyword::kFont:
        CheckTableNumber(keyword, parameter);
        format.font = parameter.value_or(0);
        return true;
      case Keyword::kFontSize:
        format.size = parameter.value_or(kRtfDefaultSizeHalfPoints);
        return true;
      case Keyword::kColor:
        CheckTableNumber(keyword, parameter);
        format.color = parameter.value_or(0);
        return true;
      default:
        return false;
    }
  }

  // The words that say how the file's bytes are text, and its default font.
  bool CodepageWord(Keyword keyword, const std::optional<std::int32_t>& parameter) {
    switch (keyword) {
      case Keyword::kAnsiCodepage:
        SetCodepage(parameter.value_or(kDefaultCodepage));
        return true;
      case Keyword::kAnsi:
        SetCodepage(1252);
        return true;
      case Keyword::kMac:
        SetCodepage(10000);
        return true;
      case Keyword::kPc:
        SetCodepage(437);
        return true;
      case Keyword::kPca:
        SetCodepage(850);
        return true;
      case Keyword::kDefaultFont:
        defaultFont_ = parameter.value_or(0);
        ++tablesVersion_;
        return true;
      default:
        return false;
    }
  }

  // The words that make the group a destination other than the text.
  bool DestinationWord(Keyword keyword) {
    GroupState& state = stack_.back();
    switch (keyword) {
      case Keyword::kFontTable:
        state.destination = Destination::kFontTable;
        return true;
      case Keyword::kColorTable:
        state.destination = Destination::kColorTable;
        return true;
      case Keyword::kSkippedDestination:
        return true;  // kept by TextWord
      case Keyword::kUnicodePair:
        state.outsidePair = state.destination;
        state.destination = Destination::kUnicodePair;
        return true;
      case Keyword::kFieldInstruction:
        state.destination =
            state.fieldGroup >= 0 ? Destination::kFieldInstruction : Destination::kSkip;
        return true;
      default:
        return false;
    }
  }

  // --- tables ----------------------------------------------------------------------------

  [[gnu::noinline]] void TableWord(Keyword keyword, std::string_view name) {
    switch (keyword) {
      case Keyword::kRowEnd:
        return EndRow();
      case Keyword::kCell:
      case Keyword::kNestedCell:
        return AppendChar(0x0009);  // a row's cells are apart by tabs
      case Keyword::kInTable:
        return ChangeParagraph([](ParagraphFormat& paragraph) { paragraph.inTable = true; });
      case Keyword::kRowDefaults:
        rowDefinition_ = KeptRtf{};
        rowDefinition_.rtf = "\\trowd";
        if (DelimitedBySpace(name, false)) rowDefinition_.rtf += ' ';
        ++rowVersion_;
        capturingRow_ = true;
        return;
      default:
        return;
    }
  }

  // --- paragraphs and what is kept as RTF ------------------------------------------------

  // Paragraph formats are shared until one changes.
  template <typename Change>
  void ChangeParagraph(Change change) {
    GroupState& state = stack_.back();
    auto changed = state.paragraph ? std::make_shared<ParagraphFormat>(*state.paragraph)
                                   : std::make_shared<ParagraphFormat>();
    change(*changed);
    state.paragraph = std::move(changed);
  }

  // The format of a paragraph that ends: the group's, with the list text met in it, and in a
  // table the row's definition.
  [[gnu::noinline]] std::shared_ptr<const ParagraphFormat> FinishedParagraph(
      const std::shared_ptr<const ParagraphFormat>& format, bool rowEnds = false,
      bool nestedRowEnds = false) {
    const bool inRow = format && format->inTable;
    if (!inRow && !keptInText_.empty()) TabsBackIntoText();
    const bool keptNone =
        listText_.empty() && paragraphKept_.empty() && keptInText_.empty() && !nestedRowEnds;
    if (keptNone && !inRow) return format && !format->IsPlain() ? format : nullptr;
    if (keptNone && lastRow_.from == format && lastRow_.version == rowVersion_ &&
        lastRow_.ends == rowEnds)
      return lastRow_.finished;  // the rows of a table mostly share their format
    auto finished =
        format ? std::make_shared<ParagraphFormat>(*format) : std::make_shared<ParagraphFormat>();
    finished->listText = std::exchange(listText_, KeptRtf{});
    finished->kept = std::exchange(paragraphKept_, KeptRtf{});
    finished->keptInText = std::exchange(keptInText_, {});
    finished->nestedRowEnds = nestedRowEnds;
    if (!inRow) return finished;
    finished->row = rowDefinition_;
    finished->rowEnds = rowEnds;
    if (keptNone) lastRow_ = {format, rowVersion_, rowEnds, finished};
    return finished;
  }

  // --- what other editors wrote that the model has no place for ---------------------------

  // Before the first paragraph the document's own groups and words come (style sheet, \info,
  // page setup): they go with the document. Later ones go with their paragraph.
  bool InHeader() const {
    return !paragraphsBegun_ && document_.paragraphs.size() == 1 &&
           document_.paragraphs[0].runs.empty() && runText_.empty() && pendingBytes_.empty();
  }

  // A group the model does not read (\stylesheet, \info, {\*\bkmkstart ...}, any \* it does
  // not know) is kept whole: with the document before the first paragraph, else with the
  // paragraph it is in, written again at the paragraph's start.
  void KeepOrSkipDestination(GroupState& state, std::string_view word, std::string_view name,
                             bool ignorable) {
    if (state.destination != Destination::kText ||
        name.data() == tokenizer_detail::kOverlongWord.data()) {
      if (state.destination != Destination::kSkip && FindControlWord(name) == nullptr)
        Note(RtfProblem::kUnknownDestination, wordAt_);
      state.destination = Destination::kSkip;
      return;
    }
    state.destination = Destination::kKeep;
    state.keptFrom = static_cast<std::uint16_t>(stack_.size());
    state.keepInto = InHeader() ? &document_.header : KeptPlaceInParagraph();
    OpenKeptGroup(*state.keepInto, word, name, ignorable);
  }

  // How far the text of the paragraph being read has come.
  struct TextPosition {
    std::size_t paragraph = 0, runs = 0, bytes = 0;
    bool operator==(const TextPosition&) const = default;
  };
  TextPosition TextSoFar() const {
    const auto& runs = document_.paragraphs.back().runs;
    return {document_.paragraphs.size(), runs.size(),
            runs.size() + runText_.view().size() + pendingBytes_.size()};
  }

  // A word the model does not know: a word of the document before the first paragraph, or
  // one of its paragraph before the paragraph's text or right after a \pard (\s27, \sb0,
  // \lang1033) in the group of that \pard, where the writer puts its paragraph words; those that
  // name a font or a colour are dropped there. Another is a character word, kept with the text
  // it is in force over.
  void KeepUnknownWord(std::string_view name, const std::optional<std::int32_t>& parameter) {
    if (name.data() == tokenizer_detail::kOverlongWord.data()) return;
    if (InHeader()) return KeepWord(document_.header, name, parameter);
    if (!tokenizer_detail::IsLetter(name[0])) return;
    const TextPosition here = TextSoFar();
    const bool paragraphsOwn =
        (here.bytes == 0 || here == textAtParagraphDefaults_) && stack_.size() <= paragraphDepth_;
    if (!paragraphsOwn) return KeepRunWord(name, parameter);
    if (name == "f" || name == "af" || TakesColorNumber(name) ||
        !tokenizer_detail::IsLetter(name[0]))
      return;
    ChangeParagraph([&](ParagraphFormat& paragraph) {
      paragraph.words += '\\';
      paragraph.words += name;
      if (parameter) paragraph.words += std::to_string(*parameter);
    });
  }

  // The group's character words with `name` set anew: where the word was already in force it
  // gives up its place, so that words said again and again do not pile up.
  [[gnu::noinline]] void KeepRunWord(std::string_view name,
                                     const std::optional<std::int32_t>& parameter) {
    FormatState& format = stack_.back().format;
    KeptRtf words = format.words.rtf();
    RemoveWord(words, name);
    const KeptRtf* const open = wordOpenIn_;
    KeepWord(words, name, parameter);
    wordOpenIn_ = open;  // the writer ends the words where text follows
    if (words.rtf.ends_with(' ')) words.rtf.pop_back();
    format.words = KeptWords(words);
    formatMayDiffer_ = true;
  }

  static void RemoveWord(KeptRtf& words, std::string_view name) {
    const std::string_view rtf = words.rtf;
    for (std::size_t at = rtf.find('\\'); at != std::string_view::npos;
         at = rtf.find('\\', at + 1)) {
      const std::size_t after = at + 1 + name.size();
      if (rtf.substr(at + 1, name.size()) != name ||
          (after < rtf.size() && tokenizer_detail::IsLetter(rtf[after])))
        continue;
      std::size_t end = rtf.find('\\', after);
      if (end == std::string_view::npos) end = rtf.size();
      const auto shift = [&](auto& numbers) {
        std::erase_if(numbers,
                      [&](const auto& number) { return number.at > at && number.at <= end; });
        for (auto& number : numbers)
          if (number.at > end) number.at -= end - at;
      };
      shift(words.fonts);
      shift(words.colors);
      words.rtf.erase(at, end - at);
      return;
    }
  }

  // Where a group met in the paragraph goes: with the paragraph's start before its text, else
  // at the place it came in the text.
  KeptRtf* KeptPlaceInParagraph() {
    if (TextSoFar().bytes == 0) return &paragraphKept_;
    return &KeptAtTextEnd().rtf;
  }

  // A piece of kept RTF at the end of the text read so far in the paragraph.
  [[gnu::noinline]] KeptAt& KeptAtTextEnd() {
    CommitRun();
    std::size_t at = 0;
    for (const Run& run : document_.paragraphs.back().runs) at += run.text.size();
    if (keptInText_.empty() || keptInText_.back().at != at ||
        keptInText_.back().rtf.rtf == kCellTab)
      keptInText_.push_back({at, {}});
    wordOpenIn_ = nullptr;
    return keptInText_.back();
  }

  // A word of the text kept where it came, to be written there again (a tab in a table's cell,
  // a \u that gives no character).
  [[gnu::noinline]] void KeepInText(std::string_view rtf) { KeptAtTextEnd().rtf.rtf += rtf; }

  // A tab in a cell is kept alone, for the paragraph may prove to be in no table after all.
  static constexpr std::string_view kCellTab = "\\tab";
  void KeepTabInCell() {
    KeptAtTextEnd();
    if (!keptInText_.back().rtf.empty()) keptInText_.push_back({keptInText_.back().at, {}});
    keptInText_.back().rtf.rtf = kCellTab;
  }

  // Tabs kept as no ends of cells go back into the text of a paragraph in no table.
  [[gnu::noinline]] void TabsBackIntoText() {
    std::vector<KeptAt> kept;
    std::size_t added = 0;
    for (KeptAt& piece : keptInText_) {
      piece.at += added;
      if (piece.rtf.rtf != kCellTab) {
        kept.push_back(std::move(piece));
        continue;
      }
      InsertTab(piece.at);
      ++added;
    }
    keptInText_ = std::move(kept);
  }

  // Into the text run at `at`, else a run of its own in the format of the run before.
  void InsertTab(std::size_t at) {
    auto& runs = document_.paragraphs.back().runs;
    std::size_t start = 0, index = 0;
    for (; index < runs.size() && start <= at; ++index) {
      Run& run = runs[index];
      const std::size_t end = start + run.text.size();
      if (run.object == 0 && at <= end) {
        run.text.insert(at - start, 1, '\t');
        return;
      }
      start = end;
    }
    if (start > at) --index;  // the object that begins at `at`
    const Run* beside = index > 0 ? &runs[index - 1] : runs.empty() ? nullptr : &runs[index];
    Run tab{"\t", beside ? beside->format : activeFormat_, beside ? beside->field : activeField_};
    runs.push_back(std::move(tab));
    std::rotate(runs.begin() + static_cast<std::ptrdiff_t>(index), runs.end() - 1, runs.end());
  }

  // A list table goes with the document, a list text with its paragraph; each whole.
  void StartKeeping(const ControlWordInfo& word, std::string_view name, bool ignorable) {
    GroupState& state = stack_.back();
    state.destination = Destination::kKeep;
    state.keptFrom = static_cast<std::uint16_t>(stack_.size());
    state.keepInto = word.keyword == Keyword::kListText ? &listText_ : &document_.header;
    if (word.keyword == Keyword::kListText) paragraphsBegun_ = true;
    if (word.keyword == Keyword::kListText) listText_ = KeptRtf{};  // one per paragraph
    OpenKeptGroup(*state.keepInto, word.name, name, ignorable);
  }

  // The kept group's opening: its brace, \* where the file had it, its word.
  void OpenKeptGroup(KeptRtf& kept, std::string_view word, std::string_view name, bool ignorable) {
    kept.rtf += ignorable ? "{\\*\\" : "{\\";
    kept.rtf += word;
    wordOpenIn_ = nullptr;                             // the brace ended any word before it
    if (!tokenizer_detail::IsLetter(word[0])) return;  // a symbol takes no delimiter
    if (DelimitedBySpace(name, false)) {
      kept.rtf += ' ';
    } else {
      wordOpenIn_ = &kept;
    }
  }

  // Whether the file put a blank after the word `name` (a view of the input) as its end, to
  // write it back so.
  bool DelimitedBySpace(std::string_view name, bool hasParameter) const {
    const auto address = [](const char* p) { return reinterpret_cast<std::uintptr_t>(p); };
    const char* at = name.data() + name.size();
    const char* end = input_.data() + input_.size();
    if (address(at) < address(input_.data()) || address(at) > address(end)) return false;
    if (hasParameter) {
      if (at < end && *at == '-') ++at;
      while (at < end && *at >= '0' && *at <= '9') ++at;
    }
    return at < end && *at == ' ';
  }

  // Font numbers (\f, \af) are kept as the fonts they name, colour numbers as the colours.
  void KeepWord(KeptRtf& kept, std::string_view name,
                const std::optional<std::int32_t>& parameter) {
    // A word too long to be one is no word (and its text would read back as another).
    if (name.data() == tokenizer_detail::kOverlongWord.data()) return;
    kept.rtf += '\\';
    kept.rtf += name;
    // A number the tables do not hold stands for what text in it gets: the default font, the
    // automatic colour.
    const bool fontWord = (name == "f" || name == "af") && parameter;
    const bool colorWord = parameter && TakesColorNumber(name);
    const std::optional<Color> color =
        colorWord && *parameter > 0 && static_cast<std::size_t>(*parameter) < colors_.size()
            ? colors_[static_cast<std::size_t>(*parameter)]
            : std::nullopt;
    if ((fontWord && !fonts_.contains(*parameter)) ||
        (colorWord && *parameter != 0 && !color &&
         static_cast<std::size_t>(*parameter) >= colors_.size()))
      Note(fontWord ? RtfProblem::kUnknownFont : RtfProblem::kUnknownColour, WordOffset(name));
    if (fontWord) {
      const FontInfo* font = FindFont(*parameter);
      const CharFormat fallback;
      kept.fonts.push_back({kept.rtf.size(), font ? font->name : fallback.fontName,
                            font ? font->charset : fallback.charset});
    } else if (color) {
      kept.colors.push_back({kept.rtf.size(), *color});
    } else if (colorWord) {
      kept.rtf += '0';
    } else if (parameter) {
      kept.rtf += std::to_string(*parameter);
    }
    wordOpenIn_ = nullptr;
    if (!tokenizer_detail::IsLetter(name[0])) return;
    if (DelimitedBySpace(name, parameter.has_value())) {
      kept.rtf += ' ';
    } else {
      wordOpenIn_ = &kept;  // a line break ended it: text after it needs a blank
    }
  }

  static bool TakesColorNumber(std::string_view name) {
    static constexpr std::string_view kWords[] = {
        "brdrcf",     "cb",        "cbpat",   "cf",      "cfpat",
        "chcbpat",    "chcfpat",   "clcbpat", "clcfpat", "clcbpatraw",
        "clcfpatraw", "highlight", "trcbpat", "trcfpat", "ulc"};
    for (const std::string_view word : kWords)
      if (name == word) return true;
    return false;
  }

  // --- pictures and objects --------------------------------------------------------------

  [[gnu::noinline]] void KeepTextHere(std::string_view bytes) {
    if (stack_.size() == pictDepth_) AddPictureHex(bytes);
    KeepText(*stack_.back().keepInto, bytes);
  }

  [[gnu::noinline]] void CloseKeptGroup() {
    stack_.back().keepInto->rtf += '}';
    wordOpenIn_ = nullptr;
    if (stack_.size() == pictDepth_) pictDepth_ = 0;
    if (stack_.size() == objectDepth_) FinishObject();
  }

  // A picture or object is kept whole and stands in the text as one U+FFFC. The old readers'
  // picture after a \shppict ({\nonshppict ...}) is kept with it.
  [[gnu::noinline]] void StartKeepingObject(const ControlWordInfo& word, std::string_view name,
                                            bool ignorable) {
    GroupState& state = stack_.back();
    state.destination = Destination::kKeep;
    state.keptFrom = static_cast<std::uint16_t>(stack_.size());
    objectDepth_ = stack_.size();
    pictDepth_ = 0;
    pictureHex_.clear();
    if (word.name == "nonshppict" && FollowsShapePicture()) {
      state.keepInto = &document_.objects.back().rtf;
      objectInto_ = nullptr;  // its picture is the one shown, not this one
    } else {
      pendingObject_ = InlineObject{};
      pendingObject_.kind = word.name == "object" || word.name == "shp"
                                ? InlineObject::Kind::kObject
                                : InlineObject::Kind::kOtherPicture;
      picture_ = PictureSize{};
      state.keepInto = &pendingObject_.rtf;
      objectInto_ = &pendingObject_;
      if (word.name == "pict") {
        picture_.seen = true;
        pictDepth_ = stack_.size();
      }
    }
    OpenKeptGroup(*state.keepInto, word.name, name, ignorable);
  }

  bool FollowsShapePicture() {
    const auto& runs = document_.paragraphs.back().runs;
    return runText_.empty() && pendingBytes_.empty() && !runs.empty() && runs.back().object != 0 &&
           runs.back().object == document_.objects.size() &&
           document_.objects.back().rtf.rtf.starts_with("{\\*\\shppict");
  }

  // What the group says of the picture's kind and size; the first picture in it is the one.
  [[gnu::noinline]] void NoteObjectWord(std::string_view name,
                                        const std::optional<std::int32_t>& parameter) {
    if (name == "pict" && !picture_.seen && pendingObject_.kind != InlineObject::Kind::kObject) {
      picture_.seen = true;
      pictDepth_ = stack_.size();
      return;
    }
    const std::int64_t value = parameter.value_or(0);
    if (name == "objw" || name == "shpright") picture_.objectWidth += value;
    if (name == "objh" || name == "shpbottom") picture_.objectHeight += value;
    if (name == "shpleft") picture_.objectWidth -= value;
    if (name == "shptop") picture_.objectHeight -= value;
    if (stack_.size() != pictDepth_) return;
    if (name == "pngblip") pendingObject_.kind = InlineObject::Kind::kPng;
    if (name == "jpegblip") pendingObject_.kind = InlineObject::Kind::kJpeg;
    if (name == "emfblip" || name == "wmetafile" || name == "macpict" || name == "dibitmap" ||
        name == "wbitmap" || name == "pmmetafile")
      pendingObject_.kind = InlineObject::Kind::kOtherPicture;
    if (!PlausiblePictureNumber(name, value)) Note(RtfProblem::kBadParameter, WordOffset(name));
    if (name == "picw") picture_.width = value;
    if (name == "pich") picture_.height = value;
    if (name == "picwgoal") picture_.goalWidth = value;
    if (name == "pichgoal") picture_.goalHeight = value;
    if (name == "picscalex") picture_.scaleX = value;
    if (name == "picscaley") picture_.scaleY = value;
  }

  // Sizes below zero, and scales PictureSize::Resolve takes as 100%, are no size the file meant.
  static bool PlausiblePictureNumber(std::string_view name, std::int64_t value) {
    if (name == "picscalex" || name == "picscaley") return value > 0 && value < 100000;
    const bool size = name == "picw" || name == "pich" || name == "picwgoal" || name == "pichgoal";
    return !size || value >= 0;
  }

  // The picture's data is hexadecimal text; anything else in it is passed over.
  void AddPictureHex(std::string_view text) {
    if (objectInto_ == nullptr) return;
    for (const char c : text) {
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) continue;
      pictureHex_ += static_cast<char>(digit);
      if (pictureHex_.size() < 2) continue;
      objectInto_->picture += static_cast<char>(pictureHex_[0] << 4 | pictureHex_[1]);
      pictureHex_.clear();
    }
  }

  [[gnu::noinline]] void FinishObject() {
    objectDepth_ = pictDepth_ = 0;
    InlineObject* object = std::exchange(objectInto_, nullptr);
    if (object == nullptr) return;  // a \nonshppict kept with the picture before it
    const bool shownAsImage =
        object->kind == InlineObject::Kind::kPng || object->kind == InlineObject::Kind::kJpeg;
    if (!shownAsImage) object->picture.clear();
    picture_.Resolve(*object);
    if (surrogates_.HasPending()) EmitLoneSurrogate();
    PrepareRun();
    CommitRun();
    document_.objects.push_back(std::move(*object));
    document_.paragraphs.back().runs.push_back(
        Run{"\xEF\xBF\xBC", activeFormat_, activeField_,
            static_cast<std::uint32_t>(document_.objects.size())});
  }

  void KeepHex(KeptRtf& kept, std::uint8_t byte) {
    wordOpenIn_ = nullptr;
    kept.rtf += "\\'";
    kept.rtf += "0123456789abcdef"[byte >> 4];
    kept.rtf += "0123456789abcdef"[byte & 0xF];
  }

  void KeepText(KeptRtf& kept, std::string_view bytes) {
    if (std::exchange(wordOpenIn_, nullptr) == &kept && !bytes.empty() &&
        (tokenizer_detail::IsLetter(bytes[0]) || (bytes[0] >= '0' && bytes[0] <= '9') ||
         bytes[0] == '-'))
      kept.rtf += ' ';
    for (const char c : bytes) {
      if (c == '\\' || c == '{' || c == '}') kept.rtf += '\\';
      kept.rtf += c;
    }
  }

  // --- field instructions ----------------------------------------------------------------

  // Switches such as \l may come as control words rather than as "\\l" text: they are kept
  // as the text they stand for. Characters are kept; formats mean nothing here.
  void KeepSwitch(std::string_view name, const std::optional<std::int32_t>& parameter) {
    if (name.size() != 1) return;
    std::string text(1, '\\');
    text.append(name);
    if (parameter) text.append(std::to_string(*parameter));
    text.push_back(' ');
    AddInstructionBytes(text);
  }

  void FieldInstructionWord(const ControlWordInfo& word,
                            const std::optional<std::int32_t>& parameter) {
    GroupState& state = stack_.back();
    switch (word.keyword) {
      case Keyword::kUnicode:
        FlushInstructionBytes();
        if (!parameter) return;  // gives no character
        instructionSurrogates_.Feed(UnicodeParameter(*parameter), [this](char32_t c) {
          encoding::AppendUtf8(InstructionText(), c);
        });
        skipRemaining_ = state.unicodeSkip;
        return;
      case Keyword::kUnicodeSkip:
        state.unicodeSkip = SkipCount(parameter, wordAt_);
        return;
      case Keyword::kSymbol:
        FlushInstruction();
        encoding::AppendUtf8(InstructionText(), word.symbol);
        return;
      case Keyword::kFont:  // the code page of the bytes that follow
        FlushInstruction();
        formatMayDiffer_ = true;
        state.format.font = parameter.value_or(0);
        return;
      case Keyword::kSkippedDestination:
      case Keyword::kKeptObject:
        state.destination = Destination::kSkip;
        return;
      case Keyword::kUnicodePair:
        state.outsidePair = Destination::kFieldInstruction;
        state.destination = Destination::kUnicodePair;
        return;
      default:
        return;
    }
  }

  std::string& InstructionText() { return fieldSlots_[stack_.back().fieldGroup].instruction; }

  // Decodes the instruction's bytes in the code page of the font they came in.
  void AddInstructionBytes(std::string_view bytes) {
    if (instructionSurrogates_.TakeLoneHigh())  // no bytes wait: \u decoded them
      encoding::AppendUtf8(InstructionText(), encoding::kReplacement);
    instructionBytes_ += bytes;
  }

  // Decodes the instruction's waiting bytes in the code page of the font they came in; only
  // called while the group they came in is the innermost one.
  void FlushInstructionBytes() {
    if (instructionBytes_.empty() || stack_.empty() || stack_.back().fieldGroup < 0) return;
    const int codepage = CodepageOf(FindFont(stack_.back().format.font));
    decoder_.Decode(codepage, instructionBytes_, InstructionText());
    instructionBytes_.clear();
  }

  // Also ends a UTF-16 pair left waiting for its second half.
  void FlushInstruction() {
    FlushInstructionBytes();
    if (instructionSurrogates_.TakeLoneHigh() && !stack_.empty() && stack_.back().fieldGroup >= 0)
      encoding::AppendUtf8(InstructionText(), encoding::kReplacement);
  }

  // The document's number for the field of `slot`, given when its result first has text.
  std::uint32_t DocumentField(std::uint32_t slot) {
    FieldSlot& field = fieldSlots_[slot];
    if (field.documentField == 0) {
      document_.fields.emplace_back();
      slotOfDocumentField_.push_back(slot);
      field.documentField = static_cast<std::uint32_t>(document_.fields.size());
    }
    return field.documentField;
  }

  void FinishFields() {
    for (const FieldSlot& slot : fieldSlots_)
      if (slot.documentField == 0) Note(RtfProblem::kFieldWithoutResult, slot.offset);
    for (std::size_t i = 0; i < document_.fields.size(); ++i)
      document_.fields[i].instruction = std::move(fieldSlots_[slotOfDocumentField_[i]].instruction);
    document_.NormalizeFields();  // a field nested in another's result interrupts it
  }

  void SetCodepage(int codepage) {
    documentCodepage_ = codepage;
    ++tablesVersion_;
  }

  // Makes runText_ the place for text of the current format.
  [[gnu::always_inline]] void PrepareRun() {
    if (!formatMayDiffer_ && resolvedVersion_ == tablesVersion_) return;  // the usual case
    formatMayDiffer_ = false;
    if (stack_.back().format == resolvedState_ && resolvedVersion_ == tablesVersion_) {
      return;  // more text in the format of the text before
    }
    ChangeFormat();
  }

  [[gnu::noinline]] void ChangeFormat() {
    FlushPending();  // in the code page it arrived in
    Resolve(stack_.back().format);
  }

  // Moves the text gathered in runText_ into the paragraph, in a string of its own size.
  void CommitRun() {
    FlushPending();
    if (runText_.empty()) return;
    auto& runs = document_.paragraphs.back().runs;
    if (!runs.empty() && runs.back().format == activeFormat_ && runs.back().field == activeField_ &&
        runs.back().object == 0) {
      runs.back().text += runText_.view();
    } else {
      runs.emplace_back(std::string(runText_.view()), activeFormat_, activeField_);
    }
    runText_.clear();
  }

  void Resolve(const FormatState& format) {
    resolvedState_ = format;
    resolvedVersion_ = tablesVersion_;
    CharFormat resolved;
    const FontInfo* font = FindFont(format.font);
    if (font != nullptr) {
      resolved.fontName = font->name;
      resolved.charset = font->charset;
    }
    resolved.sizeHalfPoints = format.size;
    resolved.bold = format.flags & kBoldFlag;
    resolved.italic = format.flags & kItalicFlag;
    resolved.underline = format.flags & kUnderlineFlag;
    resolved.strike = format.flags & kStrikeFlag;
    resolved.protect = format.flags & kProtectFlag;
    resolved.words = format.words;
    if (format.color >= 0 && static_cast<std::size_t>(format.color) < colors_.size()) {
      resolved.color = colors_[format.color];
    }
    const std::uint32_t field = format.field == 0 ? 0 : DocumentField(format.field - 1);
    if (!(resolved == activeFormat_) || field != activeField_) {
      CommitRun();
      activeFormat_ = std::move(resolved);
      activeField_ = field;
    }
    codepage_ = CodepageOf(font);
    singleByte_ = encoding::FindSingleByteCodepage(codepage_);
  }

  const FontInfo* FindFont(int number) const {
    auto found = fonts_.find(number < 0 ? defaultFont_ : number);
    if (found == fonts_.end()) found = fonts_.find(defaultFont_);
    return found == fonts_.end() ? nullptr : &found->second;
  }

  int CodepageOf(const FontInfo* font) const {
    if (font == nullptr) return documentCodepage_;
    if (font->codepage) return *font->codepage;
    return encoding::CodepageForCharset(font->charset, documentCodepage_);
  }

  // ASCII reads the same in every single-byte code page. In a multi-byte one it may be the
  // second byte of a character, and waits with the rest.
  [[gnu::always_inline]] void AppendBytes(std::string_view bytes, bool ascii) {
    if (surrogates_.HasPending()) EmitLoneSurrogate();
    PrepareRun();
    if (singleByte_ == nullptr) {
      if (pendingBytes_.empty()) pendingAt_ = OffsetOf(bytes.data());
      pendingBytes_ += bytes;  // multi-byte code pages are decoded a stretch at a time
      return;
    }
    if (!ascii) return runText_.AppendDecoded(*singleByte_, bytes);
    const auto readable = static_cast<std::size_t>(input_.data() + input_.size() - bytes.data());
    if (bytes.size() <= RunText::kShortText && readable >= RunText::kShortText) [[likely]] {
      return runText_.AppendShort(bytes);
    }
    runText_.Append(bytes);
  }

  // `at`: the offset of its \'hh.
  [[gnu::always_inline]] void AppendByte(std::uint8_t byte, std::size_t at) {
    if (surrogates_.HasPending()) EmitLoneSurrogate();
    PrepareRun();

    if (singleByte_ == nullptr) [[unlikely]] {
      if (pendingBytes_.empty()) pendingAt_ = at;
      pendingBytes_ += static_cast<char>(byte);
      return;
    }
    runText_.AppendEncoded(singleByte_->toUtf8[byte]);
  }

  // \uN at `at`: what is out of range, and halves of UTF-16 pairs, are noted.
  [[gnu::noinline]] void AppendUnicodeWord(std::int32_t parameter, std::size_t at) {
    if (!UnicodeParameterFits(parameter)) Note(RtfProblem::kBadParameter, at);
    const char32_t unit = UnicodeParameter(parameter);
    if (surrogates_.HasPending() != IsLowSurrogate(unit))
      Note(RtfProblem::kLoneSurrogate, surrogates_.HasPending() ? loneHalfAt_ : at);
    AppendUnicode(unit);
    if (IsHighSurrogate(unit)) loneHalfAt_ = at;
  }

  void AppendUnicode(char32_t unit) {
    if (!surrogates_.HasPending() && (unit < 0xD800 || unit > 0xDFFF)) return AppendCharNow(unit);
    surrogates_.Feed(unit, [this](char32_t c) { AppendCharNow(c); });
  }

  void AppendChar(char32_t c) {
    if (surrogates_.HasPending()) EmitLoneSurrogate();
    AppendCharNow(c);
  }

  [[gnu::always_inline]] void AppendCharNow(char32_t c) {
    PrepareRun();
    FlushPending();
    runText_.AppendChar(c);
  }

  [[gnu::noinline]] void EmitLoneSurrogate() {
    Note(RtfProblem::kLoneSurrogate, loneHalfAt_);
    surrogates_.TakeLoneHigh();
    AppendCharNow(encoding::kReplacement);
  }

  // Pending bytes belong to the last run, chosen when they arrived.
  [[gnu::always_inline]] void FlushPending() {
    if (!pendingBytes_.empty()) [[unlikely]]
      DecodePending();
  }

  [[gnu::noinline]] void DecodePending() {
    decoded_.clear();
    if (!decoder_.Decode(codepage_, pendingBytes_, decoded_)) {
      if (codepage_ != unknownCodepageNoted_) Note(RtfProblem::kUnknownCodepage, pendingAt_);
      unknownCodepageNoted_ = codepage_;
    } else if (CountReplacements(decoded_) > CountReplacements(pendingBytes_)) {
      Note(RtfProblem::kUndecodableBytes, pendingAt_);
    }
    runText_.Append(decoded_);
    pendingBytes_.clear();
  }

  void EndParagraph() {
    if (surrogates_.HasPending()) EmitLoneSurrogate();
    CommitRun();
    const GroupState& state = stack_.back();
    if (state.paragraph || !listText_.empty() || !paragraphKept_.empty() || !keptInText_.empty() ||
        state.noNestedTables)  // rare
      document_.paragraphs.back().format =
          FinishedParagraph(state.paragraph, false, state.noNestedTables);
    StartParagraph();
  }

  [[gnu::noinline]] void EndRow() {
    if (surrogates_.HasPending()) EmitLoneSurrogate();
    CommitRun();
    document_.paragraphs.back().format =
        FinishedParagraph(stack_.back().paragraph, /*rowEnds=*/true);
    StartParagraph();
  }

  // A paragraph value-initialized in place would have the inline storage of its runs cleared
  // first; one default-initialized and moved in leaves it as it is.
  [[gnu::always_inline]] void StartParagraph() {
    Paragraph fresh;
    document_.paragraphs.push_back(std::move(fresh));
  }

  // --- font table ------------------------------------------------------------------------

  void FontTableWord(const ControlWordInfo& word, const std::optional<std::int32_t>& parameter) {
    switch (word.keyword) {
      case Keyword::kFont:
        CommitFont();
        fontNumber_ = parameter.value_or(0);
        break;
      case Keyword::kFontCharset:
        pendingFont_.charset = parameter.value_or(0);
        break;
      case Keyword::kFontCodepage:
        if (parameter) pendingFont_.codepage = *parameter;
        break;
      case Keyword::kUnicode:
        if (!parameter) break;  // gives no character
        DecodeFontNameBytes();
        fontSurrogates_.Feed(UnicodeParameter(*parameter),
                             [this](char32_t c) { AddFontNameChar(c); });
        skipRemaining_ = stack_.back().unicodeSkip;
        break;
      case Keyword::kUnicodeSkip:
        stack_.back().unicodeSkip = SkipCount(parameter, wordAt_);
        break;
      case Keyword::kSkippedDestination:
      case Keyword::kKeptObject:
        stack_.back().destination = Destination::kSkip;
        break;
      case Keyword::kUnicodePair:
        stack_.back().outsidePair = Destination::kFontTable;
        stack_.back().destination = Destination::kUnicodePair;
        break;
      default:
        break;
    }
  }

  void FontTableText(std::string_view bytes) {
    for (const char& c : bytes) {
      if (c == ';') {
        CommitFont();
      } else {
        AddFontNameByte(c, OffsetOf(&c));
      }
    }
  }

  void AddFontNameByte(char c, std::size_t at) {
    if (!fontNumber_) return;
    if (fontSurrogates_.TakeLoneHigh()) AddFontNameChar(encoding::kReplacement);
    if (fontNameBytes_.size() < kMaxFontNameBytes) {
      fontNameBytes_ += c;
    } else if (!fontNameCut_) {
      Note(RtfProblem::kOverlongFontName, at);
      fontNameCut_ = true;
    }
  }

  void AddFontNameChar(char32_t c) {
    if (!fontNumber_) return;
    std::string utf8;
    encoding::AppendUtf8(utf8, c);
    if (pendingFont_.name.size() + utf8.size() <= kMaxFontNameBytes) pendingFont_.name += utf8;
  }

  void DecodeFontNameBytes() {
    if (fontNameBytes_.empty()) return;
    const int codepage = pendingFont_.codepage.value_or(
        encoding::CodepageForCharset(pendingFont_.charset, documentCodepage_));
    std::string utf8;
    decoder_.Decode(codepage, fontNameBytes_, utf8);
    fontNameBytes_.clear();
    std::size_t keep = 0;  // cut at a character boundary
    for (std::size_t pos = 0; pos < utf8.size();) {
      encoding::NextCodePoint(utf8, pos);
      if (pendingFont_.name.size() + pos > kMaxFontNameBytes) break;
      keep = pos;
    }
    pendingFont_.name.append(utf8, 0, keep);
  }

  void CommitFont() {
    if (!fontNumber_) return;
    DecodeFontNameBytes();
    if (fontSurrogates_.TakeLoneHigh()) AddFontNameChar(encoding::kReplacement);
    fonts_[*fontNumber_] = FontInfo{pendingFont_.name, pendingFont_.charset, pendingFont_.codepage};
    pendingFont_ = PendingFont{};
    fontNameCut_ = false;
    fontNumber_.reset();
    ++tablesVersion_;
  }

  // --- colour table ----------------------------------------------------------------------

  void ColorTableWord(const ControlWordInfo& word, const std::optional<std::int32_t>& parameter) {
    const int value = parameter.value_or(0);
    if (value < 0 || value > 255) Note(RtfProblem::kBadParameter, wordAt_);
    const auto component = static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
    switch (word.keyword) {
      case Keyword::kRed:
        pendingColor_.r = component;
        break;
      case Keyword::kGreen:
        pendingColor_.g = component;
        break;
      case Keyword::kBlue:
        pendingColor_.b = component;
        break;
      default:
        return;
    }
    colorGiven_ = true;
  }

  void ColorTableText(std::string_view bytes) {
    for (const char c : bytes) {
      if (c != ';') continue;
      colors_.push_back(colorGiven_ ? std::optional<Color>(pendingColor_) : std::nullopt);
      pendingColor_ = Color{};
      colorGiven_ = false;
      ++tablesVersion_;
    }
  }

  Document document_;
  std::vector<GroupState> stack_;
  std::size_t overflowDepth_ = 0;
  int skipRemaining_ = 0;

  int documentCodepage_ = kDefaultCodepage;
  int defaultFont_ = 0;
  std::map<int, FontInfo> fonts_;
  std::vector<std::optional<Color>> colors_;
  unsigned tablesVersion_ = 0;

  std::optional<int> fontNumber_;  // the font table entry being read
  PendingFont pendingFont_;
  std::string fontNameBytes_;
  bool fontNameCut_ = false;  // the entry's name was cut, and that noted
  SurrogateJoiner fontSurrogates_;
  Color pendingColor_;
  bool colorGiven_ = false;

  FormatState resolvedState_;
  unsigned resolvedVersion_ = ~0u;
  // False while the innermost group's format is known to be resolvedState_: set wherever that
  // format may change (a word of the text, a group's end), so that text need not compare it.
  bool formatMayDiffer_ = true;
  CharFormat activeFormat_;
  std::uint32_t activeField_ = 0;
  RunText runText_;  // text of activeFormat_ not yet committed to the paragraph
  int codepage_ = kDefaultCodepage;
  const encoding::SingleByteCodepage* singleByte_ = nullptr;
  std::string pendingBytes_;
  std::size_t pendingAt_ = 0;  // the offset the first of pendingBytes_ came from
  std::optional<int> unknownCodepageNoted_;
  std::string decoded_;  // pendingBytes_ decoded, on their way into runText_
  SurrogateJoiner surrogates_;
  std::size_t loneHalfAt_ = 0;  // the offset of the \uN whose half surrogates_ holds
  encoding::Decoder decoder_;

  std::string_view input_;
  const RtfTokenizer* tokenizer_ = nullptr;
  std::size_t wordAt_ = 0;  // the offset of the control word being read
  std::size_t starAt_ = 0;  // of the last \*
  RtfDiagnostics diagnostics_;
  const KeptRtf* wordOpenIn_ = nullptr;   // kept RTF ending in a word with no blank after it
  KeptRtf listText_;                      // of the paragraph being read
  KeptRtf paragraphKept_;                 // other editors' groups in the paragraph being read
  std::vector<KeptAt> keptInText_;        // and those after some of its text
  bool paragraphsBegun_ = false;          // a \pard or a list text was met: no more header
  TextPosition textAtParagraphDefaults_;  // where the last \pard came
  std::size_t paragraphDepth_ = 1;        // and in which group
  KeptRtf rowDefinition_;                 // of the table row being read
  unsigned rowVersion_ = 0;
  bool capturingRow_ = false;  // words after \trowd belong to the row's definition
  struct FinishedRow {
    std::shared_ptr<const ParagraphFormat> from;
    unsigned version = 0;
    bool ends = false;
    std::shared_ptr<const ParagraphFormat> finished;
  } lastRow_;

  // The picture or object being kept: where its group began and where its picture's data is.
  struct PictureSize {
    bool seen = false;
    std::int64_t width = 0, height = 0, goalWidth = 0, goalHeight = 0;
    std::int64_t scaleX = 100, scaleY = 100, objectWidth = 0, objectHeight = 0;
    void Resolve(InlineObject& object) const;
  } picture_;
  InlineObject pendingObject_;
  InlineObject* objectInto_ = nullptr;  // whose words and data are noted; null for none
  std::size_t objectDepth_ = 0;         // the group's depth; 0 for none
  std::size_t pictDepth_ = 0;           // the depth of the picture's own group
  std::string pictureHex_;              // a half byte waiting for its other half
  std::shared_ptr<const ParagraphFormat> outerParagraph_;  // once the outermost group closed

  std::vector<FieldSlot> fieldSlots_;
  std::vector<std::uint32_t> slotOfDocumentField_;
  std::string instructionBytes_;  // of the instruction being read, not yet decoded
  SurrogateJoiner instructionSurrogates_;
};

// Twips from what the file gives: the goal size scaled, else the picture's own size (pixels
// for PNG and JPEG, hundredths of a millimetre for metafiles), or an object's size.
void DocumentBuilder::PictureSize::Resolve(InlineObject& object) const {
  constexpr std::int64_t kLargest = 1 << 22;  // twips; what a hostile file gives is cut
  const auto fit = [](std::int64_t twips) {
    return static_cast<int>(twips < 0 ? 0 : twips > kLargest ? kLargest : twips);
  };
  const auto scaled = [](std::int64_t goal, std::int64_t scale) {
    return goal * (scale > 0 && scale < 100000 ? scale : 100) / 100;
  };
  const bool pixels =
      object.kind == InlineObject::Kind::kPng || object.kind == InlineObject::Kind::kJpeg;
  const auto own = [&](std::int64_t size) { return pixels ? size * 15 : size * 1440 / 2540; };
  const auto clampInput = [](std::int64_t v) { return v > kLargest * 16 ? kLargest * 16 : v; };
  if (object.kind == InlineObject::Kind::kObject) {
    object.widthTwips = fit(objectWidth);
    object.heightTwips = fit(objectHeight);
    return;
  }
  object.widthTwips = fit(goalWidth > 0 ? scaled(clampInput(goalWidth), scaleX)
                                        : scaled(own(clampInput(width)), scaleX));
  object.heightTwips = fit(goalHeight > 0 ? scaled(clampInput(goalHeight), scaleY)
                                          : scaled(own(clampInput(height)), scaleY));
}

}  // namespace

bool LooksLikeRtf(std::string_view bytes) {
  return bytes.starts_with("{\\rtf");
}

// The group read as a document's text, its fonts in a table of their own.
std::string ListTextOf(const KeptRtf& listText) {
  const std::string_view rtf = listText.rtf;
  const std::size_t words = rtf.find_first_of("\\ {}", 1 + rtf.find("text"));
  if (!rtf.starts_with("{") || words == std::string_view::npos) return {};
  std::string file = "{\\rtf1{\\fonttbl";
  for (std::size_t i = 0; i < listText.fonts.size(); ++i) {
    file +=
        "{\\f" + std::to_string(i) + "\\fcharset" + std::to_string(listText.fonts[i].charset) + ' ';
    for (const char c : listText.fonts[i].name.view()) file += c == ';' || c == '\\' ? '_' : c;
    file += ";}";
  }
  file += "}{";
  std::size_t from = words;
  for (std::size_t i = 0; i < listText.fonts.size(); ++i) {
    file.append(rtf, from, listText.fonts[i].at - from);
    file += std::to_string(i);
    from = listText.fonts[i].at;
  }
  file.append(rtf, from);
  file += "}";
  return ReadRtf(file).PlainText();
}

Document ReadRtf(std::string_view bytes) {
  RtfDiagnostics diagnostics;
  return ReadRtf(bytes, diagnostics);
}

Document ReadRtf(std::string_view bytes, RtfDiagnostics& diagnostics) {
  if (!LooksLikeRtf(bytes)) throw NotRtf("the content does not begin with {\\rtf");
  DocumentBuilder builder(bytes);
  RtfTokenizer tokenizer(bytes);
  builder.ReadBy(tokenizer);
  const std::size_t end = tokenizer.Run(builder);
  if (bytes.find_first_not_of(std::string_view(" \t\r\n\0", 5), end) != std::string_view::npos)
    builder.OnProblem(RtfProblem::kTextAfterEnd, end);
  Document document = builder.Finish();
  diagnostics = builder.TakeDiagnostics();
  return document;
}

}  // namespace richtext
