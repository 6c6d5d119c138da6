// Finding web addresses in text, which the list shows as links.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "richtext/document.h"

namespace richtext {

// Byte offsets into one paragraph's UTF-8 text: [begin, end).
struct UrlSpan {
  std::size_t begin, end;
  bool operator==(const UrlSpan&) const = default;
};

// Addresses with a scheme (http, https, ftp, file, mailto, ...; case ignored) and addresses
// beginning with "www.", each starting where a word starts. A link runs to whitespace, a
// double quote or an angle bracket; closing brackets without their opening one in the link,
// and trailing . , ; : ! ? ', are left out; the same characters inside the link stay in it.
std::vector<UrlSpan> FindUrls(std::string_view paragraphText);

// The links of every paragraph of a document, kept in step with its edits so that only the
// paragraphs an edit touched are searched again.
class DocumentLinks {
 public:
  explicit DocumentLinks(const Document& document);

  // Paragraphs [first, first + removed) of the old document were replaced by
  // [first, first + inserted) of `document`, which holds the result of the edit.
  void Update(const Document& document, std::size_t first, std::size_t removed,
              std::size_t inserted);

  std::size_t ParagraphCount() const { return links_.size(); }
  const std::vector<UrlSpan>& InParagraph(std::size_t index) const { return links_.at(index); }

 private:
  std::vector<std::vector<UrlSpan>> links_;
};

}  // namespace richtext
