// The rich-text document: paragraphs of runs of text, each run with one character format.
// This is the one in-memory copy of a favourites list. Web addresses in the text are found
// there (see url_detection.h); a field's result (a named link) is text whose runs name the
// field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "richtext/field.h"
#include "richtext/font_name.h"
#include "richtext/small_vector.h"

namespace richtext {

struct Color {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Color&) const = default;
};

// RTF the document keeps without understanding it, to write it back as it came. Font and
// colour numbers in it are kept as the fonts and colours they name, since the writer numbers
// its tables afresh.
struct KeptRtf {
  struct Font {
    std::size_t at;  // where in `rtf` the number goes
    FontName name;
    int charset = 0;
    bool operator==(const Font&) const = default;
  };
  struct ColorNumber {
    std::size_t at;  // where in `rtf` the number goes
    Color color;
    bool operator==(const ColorNumber&) const = default;
  };
  std::string rtf;  // without the numbers `fonts` and `colors` stand for
  std::vector<Font> fonts;
  std::vector<ColorNumber> colors;
  bool empty() const { return rtf.empty(); }
  bool operator==(const KeptRtf&) const = default;
};

// Character words of other editors that the model does not read (\lang1031, \charscalex80,
// \kerning1), in force over a run's text, in the order the file gave them: written where the
// run's format is. Each set of words is kept once for the process, so that a run's format
// stays as small as it was and words alike compare as numbers.
class KeptWords {
 public:
  KeptWords() = default;
  explicit KeptWords(const KeptRtf& rtf);
  const KeptRtf& rtf() const;
  bool empty() const { return index_ == 0; }
  bool operator==(const KeptWords&) const = default;

 private:
  std::uint32_t index_ = 0;  // 1-based, into the process's words; 0: none
};

struct CharFormat {
  FontName fontName;        // "MS Sans Serif" unless set
  int charset = 0;          // the font's character set as RTF numbers it (0 = ANSI)
  int sizeHalfPoints = 16;  // 8 pt, which is 11 px at 96 DPI
  bool bold = false, italic = false, underline = false, strike = false, protect = false;
  std::optional<Color> color;  // nullopt = automatic colour
  KeptWords words;
  bool operator==(const CharFormat&) const = default;
};

// Text is UTF-8 and never holds a paragraph break. A line break inside a paragraph is
// U+2028 LINE SEPARATOR; a tab is U+0009.
struct Run {
  std::string text;
  CharFormat format;
  // 1-based index into Document::fields when the text is that field's result, else 0.
  std::uint32_t field = 0;
  // 1-based index into Document::objects when the run stands for that picture or object (its
  // text is then one U+FFFC OBJECT REPLACEMENT CHARACTER), else 0. Such a run joins no other.
  std::uint32_t object = 0;
  bool operator==(const Run&) const = default;
};

// The direction a file gives a paragraph (\ltrpar, \rtlpar), which the list shows it in.
enum class Direction : std::uint8_t { kUnmarked, kLeftToRight, kRightToLeft };

// What a file says of a paragraph besides its text: its direction, and what the model has no
// use for but keeps for other editors (list membership and level, indents, alignment, the
// list's own text such as a bullet).
//
// RTF kept at a place in a paragraph's text: another editor's group or word met between its
// characters ({\*\bkmkstart x}), a tab inside a table's cell. `at` is a byte offset into the
// paragraph's text; pieces at the same offset are in the file's order.
struct KeptAt {
  std::size_t at = 0;
  KeptRtf rtf;
  bool operator==(const KeptAt&) const = default;
};

// A paragraph in a table (\intbl) is a row, or the part of a row up to a paragraph break
// inside a cell: each tab in its text is the end of a cell (\cell), and `rowEnds` says that
// the row ends with it (\row). In a table inside a cell (\itap2 among `words`) a tab ends one of
// its cells (\nestcell), and `nestedRowEnds` says that its row ends with the paragraph (what
// follows \nestrow, {\nonesttables\par}, the paragraph break of readers that know no such
// tables). `row` is the row's definition as the file gave it before the
// row (\trowd and what follows it: cell widths \cellx, borders, shading), written again before
// the row's first paragraph. A row the file broke off has no \row and is written so.
struct ParagraphFormat {
  Direction direction = Direction::kUnmarked;
  bool inTable = false;
  bool rowEnds = false;
  bool nestedRowEnds = false;
  std::string words;  // control words with their parameters, as RTF: \ls1\ilvl0\li720\qc
  KeptRtf listText;   // the {\listtext ...} or {\pntext ...} group, whole
  KeptRtf row;
  // Groups of other editors met in the paragraph before its text ({\*\bkmkstart ...}), written
  // at its start; those met after some of its text, written where they came.
  KeptRtf kept;
  std::vector<KeptAt> keptInText;
  bool IsPlain() const {
    return direction == Direction::kUnmarked && !inTable && !nestedRowEnds && words.empty() &&
           listText.empty() && row.empty() && kept.empty() && keptInText.empty();
  }
  bool operator==(const ParagraphFormat&) const = default;
};

// Most paragraphs hold one run, which is kept inside the paragraph.
struct Paragraph {
  SmallVector<Run, 1> runs;
  // Null for a plain paragraph; paragraphs alike may share one.
  std::shared_ptr<const ParagraphFormat> format;

  std::string Text() const;
  const ParagraphFormat& Format() const;
  bool operator==(const Paragraph& other) const {
    return runs == other.runs && Format() == other.Format();
  }
};

// A picture or an object another editor put among the text, kept as the group it came in:
// {\pict ...}, {\*\shppict ...} with the {\nonshppict ...} after it, {\object ...}, {\shp ...}.
struct InlineObject {
  enum class Kind : std::uint8_t { kPng, kJpeg, kOtherPicture, kObject };
  KeptRtf rtf;
  Kind kind = Kind::kObject;
  // The size it is shown at, in twips (1/1440 inch); 0 where the file gives none.
  int widthTwips = 0, heightTwips = 0;
  std::string picture;  // the bytes of a PNG or JPEG picture, as far as the file holds them
  bool operator==(const InlineObject&) const = default;
};

// Always holds at least one paragraph.
class Document {
 public:
  Document();  // one empty paragraph

  std::vector<Paragraph> paragraphs;
  // The fields whose results runs show. A field's runs follow each other in the document
  // (paragraph breaks may come between them).
  std::vector<Field> fields;
  // What the file says before its first paragraph that the model does not read, in its
  // order: the list tables the paragraphs refer to ({\*\listtable ...}), the style sheet,
  // {\info ...}, other editors' groups and words (\paperw11906).
  KeptRtf header;
  // The pictures and objects runs stand for.
  std::vector<InlineObject> objects;

  // Paragraphs joined by '\n'.
  std::string PlainText() const;

  // CR LF, LF and CR each end a paragraph. Empty paragraphs hold no runs.
  static Document FromPlainText(std::string_view utf8, const CharFormat& format = {});

  // Drops empty runs and merges neighbouring runs of equal format and field; the text and the
  // format of every character stay the same. Then NormalizeFields. Reading gives documents in
  // this form.
  void Normalize();
  // Numbers the fields in the order their results begin and drops fields no run shows; a field
  // whose runs are interrupted becomes one field per stretch, each with the same instruction.
  // Runs naming no field that exists name none.
  void NormalizeFields();

  bool operator==(const Document&) const = default;
};

}  // namespace richtext
