// Carrying a rich-text document in a GtkTextBuffer and back: one tag per character format,
// one for protection and one for links. Internal to the rich-edit control.
#pragma once

#include <gtk/gtk.h>

#include <map>
#include <string>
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
  GtkTextTag* Link() const { return link_; }

 private:
  GtkTextTagTable* table_;
  GtkTextTag* protect_;
  GtkTextTag* link_;
  std::vector<GtkTextTag*> tags_;
  std::vector<richtext::CharFormat> formats_;
  std::map<std::string, int> indexByKey_;
};

// Text as the buffer takes it: each NUL and each byte that is not UTF-8 (RFC 3629) becomes
// U+FFFD. Every text the control puts into its buffer goes through this.
std::string ShowableText(std::string_view bytes);

// Replaces the buffer's text and formats by the document's, made showable as ShowableText
// says; links are marked when `detectLinks` is set.
void FillBuffer(GtkTextBuffer* buffer, FormatTags& tags, const richtext::Document& document,
                bool detectLinks);

// The buffer's text and formats as a document; text without a format tag takes `untagged`.
richtext::Document ReadBuffer(GtkTextBuffer* buffer, const FormatTags& tags,
                              const richtext::CharFormat& untagged);

// Marks the links of lines [firstLine, lastLine] afresh.
void DetectLinks(GtkTextBuffer* buffer, GtkTextTag* link, int firstLine, int lastLine);

// The number of characters (code points) in UTF-8 text.
int CountCharacters(std::string_view utf8);

}  // namespace toolkit::gtk
