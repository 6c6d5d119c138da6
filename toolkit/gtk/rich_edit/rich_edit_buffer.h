// Carrying a rich-text document in a GtkTextBuffer and back: one tag per character format,
// one for protection, one per field (whose results are the text it covers), and the looks of
// links; pictures and objects as images in the text, each naming the document's object it
// shows; list bullets and numbers as text shown but not part of the document. Internal to the
// rich-edit control.
#pragma once

#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "richtext/document.h"

namespace toolkit::gtk {

class FormatTags {
 public:
  explicit FormatTags(GtkTextBuffer* buffer);
  FormatTags(const FormatTags&) = delete;
  FormatTags& operator=(const FormatTags&) = delete;

  // The tag showing `format` (its protection aside), made on first use.
  GtkTextTag* TagFor(const richtext::CharFormat& format);
  // The index of a format tag, or -1 for any other tag. Later tags win where they overlap.
  int IndexOf(GtkTextTag* tag) const;
  GtkTextTag* TagAt(int index) const { return tags_[index]; }
  const richtext::CharFormat& FormatAt(int index) const { return formats_[index]; }
  int Count() const { return static_cast<int>(tags_.size()); }
  // The format tag of the character at `iter`, or -1 when it has none.
  int FormatIndexAt(const GtkTextIter& iter) const;

  GtkTextTag* Protect() const { return protect_; }
  // The look of a detected address.
  GtkTextTag* Link() const { return link_; }
  // The look of a field that is a link.
  GtkTextTag* FieldLink() const { return fieldLink_; }
  // Text the spell checker leaves alone (the name gspell looks for): every link.
  GtkTextTag* NoSpellCheck() const { return noSpellCheck_; }
  // Lines whose detected addresses are marked: a long list's addresses are found only where
  // someone looks (a tag on every address of a list of 100,000 entries costs tens of MiB).
  GtkTextTag* LinksFound() const { return linksFound_; }
  // A left-to-right or right-to-left mark put before a paragraph whose text would show it the
  // other way than the file says (a text view takes the direction from the first letter);
  // it is not part of the document.
  GtkTextTag* DirectionMark() const { return directionMark_; }
  // A list paragraph's bullet or number, shown before its text and not part of the document.
  GtkTextTag* ListLabel() const { return listLabel_; }

  // A tag standing for one field; hyperlinks know their link.
  GtkTextTag* AddField(const richtext::Field& field);
  // Removes every field's tag (from the text as well).
  void ClearFields();
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  GtkTextTag* FieldTagAt(int index) const { return fields_[index].tag; }
  const richtext::Field& FieldAt(int index) const { return fields_[index].field; }
  const std::optional<richtext::Hyperlink>& LinkOfField(int index) const {
    return fields_[index].link;
  }
  // The index of a field's tag, or -1 for any other tag.
  int FieldIndexOf(GtkTextTag* tag) const;
  // The field of the character at `iter`, or -1.
  int FieldIndexAt(const GtkTextIter& iter) const;

  // The tag a paragraph of this format carries over its text and its break. Made on first
  // use.
  GtkTextTag* TagForParagraph(const std::shared_ptr<const richtext::ParagraphFormat>& format);
  bool HasParagraphTags() const { return !paragraphs_.empty(); }
  // The format of the paragraph `iter` is in (at its start), or null when plain.
  std::shared_ptr<const richtext::ParagraphFormat> ParagraphFormatAt(const GtkTextIter& iter) const;
  // The document's list tables, and the format of an empty last paragraph: no text carries
  // them.
  richtext::KeptRtf header;
  std::shared_ptr<const richtext::ParagraphFormat> emptyLastParagraph;
  // The pictures and objects of the document shown; an image in the buffer names its index.
  std::vector<richtext::InlineObject> objects;
  // Pictures wider than this many pixels are shown scaled down to it; 0 for no limit.
  int pictureWidthLimit = 0;

 private:
  struct FieldTag {
    GtkTextTag* tag;
    richtext::Field field;
    std::optional<richtext::Hyperlink> link;
  };

  GtkTextTagTable* table_;
  GtkTextTag* protect_;
  GtkTextTag* link_;
  GtkTextTag* fieldLink_;
  GtkTextTag* noSpellCheck_;
  GtkTextTag* linksFound_;
  GtkTextTag* directionMark_;
  GtkTextTag* listLabel_;
  std::vector<FieldTag> fields_;
  std::unordered_map<GtkTextTag*, int> fieldIndexByTag_;
  struct ParagraphTag {
    GtkTextTag* tag;
    std::shared_ptr<const richtext::ParagraphFormat> format;
  };
  std::vector<ParagraphTag> paragraphs_;
  std::map<std::string, int> paragraphByKey_;
  std::unordered_map<GtkTextTag*, int> paragraphIndexByTag_;
  std::vector<GtkTextTag*> tags_;
  std::vector<richtext::CharFormat> formats_;
  std::map<std::string, int> indexByKey_;
};

// Text as the buffer takes it: each NUL and each byte that is not UTF-8 (RFC 3629) becomes
// U+FFFD. Every text the control puts into its buffer goes through this.
std::string ShowableText(std::string_view bytes);

// Empties the buffer for `document`, whose fields it then knows.
void ClearBuffer(GtkTextBuffer* buffer, FormatTags& tags, const richtext::Document& document);

// Appends paragraphs [first, last) of the document at the end of the buffer, which holds the
// ones before (so a long document can be shown a slice at a time), made showable as
// ShowableText says; links are marked when `detectLinks` is set.
void AppendParagraphs(GtkTextBuffer* buffer, FormatTags& tags, const richtext::Document& document,
                      std::size_t first, std::size_t last, bool detectLinks);

// Replaces the buffer's text and formats by the document's, made showable as ShowableText
// says; links are marked when `detectLinks` is set.
void FillBuffer(GtkTextBuffer* buffer, FormatTags& tags, const richtext::Document& document,
                bool detectLinks);

// The buffer's text, paragraphs ended by '\n', without the direction marks and list labels
// FillBuffer added.
std::string DocumentText(GtkTextBuffer* buffer, const FormatTags& tags);

// The buffer's text and formats as a document; text without a format tag takes `untagged`.
richtext::Document ReadBuffer(GtkTextBuffer* buffer, const FormatTags& tags,
                              const richtext::CharFormat& untagged);

// Marks the detected addresses of lines [firstLine, lastLine] afresh.
void DetectLinks(GtkTextBuffer* buffer, const FormatTags& tags, int firstLine, int lastLine);
// Marks the addresses of the lines in [firstLine, lastLine] whose addresses were not found yet.
void DetectMissingLinks(GtkTextBuffer* buffer, const FormatTags& tags, int firstLine, int lastLine);
// Takes every address mark away, and the note of where they were found.
void ForgetLinks(GtkTextBuffer* buffer, const FormatTags& tags);

// The image a picture or object shows as: PNG and JPEG decoded, at their size but no wider than
// `widthLimit` pixels (0: no limit); anything else, and data that does not decode, a box of its
// size. Never null.
GdkPixbuf* NewObjectImage(const richtext::InlineObject& object, int widthLimit);
// Draws the lines between the cells and rows of the tables shown in the view (its "draw"
// handler, after the view drew itself).
void DrawTableGrids(GtkTextView* view, cairo_t* cr, const FormatTags& tags);

// The width in pixels a line of the view has for text and pictures; 0 before it has a size.
int TextWidthOf(GtkTextView* view);
// The index in FormatTags::objects of the object an image in the buffer shows, or -1.
int ObjectIndexOf(GdkPixbuf* image);

// Length in bytes of a paragraph break starting at `pos` (LF, CR LF, CR or U+2029), or 0.
std::size_t BreakLength(std::string_view text, std::size_t pos);

// True for the bytes of a UTF-8 character after its first.
inline bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Walks text copied from the buffer, counting characters as the buffer does (CR LF is two).
// Before each character or break, `reader.At(pos, offset)`: pos in bytes, offset in characters;
// then `reader.Break(pos, next)` for a paragraph break, `reader.Character(start, end)` for any
// other character; `reader.End(size)` after the last.
template <typename Reader>
void WalkParagraphs(std::string_view text, Reader& reader) {
  int offset = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    reader.At(pos, offset);
    if (const std::size_t length = BreakLength(text, pos)) {
      reader.Break(pos, pos + length);
      pos += length;
      offset += length == 2 ? 2 : 1;
      continue;
    }
    const std::size_t start = pos;
    ++pos;
    while (pos < text.size() && IsContinuationByte(text[pos])) ++pos;
    reader.Character(start, pos);
    ++offset;
  }
  reader.End(text.size());
}

// The number of characters (code points) in UTF-8 text.
int CountCharacters(std::string_view utf8);

}  // namespace toolkit::gtk
