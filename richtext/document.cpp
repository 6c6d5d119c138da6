#include "richtext/document.h"

namespace richtext {

std::string Paragraph::Text() const {
  std::string text;
  for (const Run& run : runs) text += run.text;
  return text;
}

Document::Document() : paragraphs(1) {}

std::string Document::PlainText() const {
  std::string text;
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    if (i > 0) text += '\n';
    for (const Run& run : paragraphs[i].runs) text += run.text;
  }
  return text;
}

Document Document::FromPlainText(std::string_view utf8, const CharFormat& format) {
  Document document;
  document.paragraphs.clear();
  std::size_t start = 0;
  auto endParagraph = [&](std::size_t end) {
    Paragraph& paragraph = document.paragraphs.emplace_back();
    if (end > start)
      paragraph.runs.push_back(Run{std::string(utf8.substr(start, end - start)), format});
  };
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] != '\r' && utf8[i] != '\n') continue;
    endParagraph(i);
    if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
    start = i + 1;
  }
  endParagraph(utf8.size());
  return document;
}

namespace {

bool IsNormal(const Paragraph& paragraph) {
  for (std::size_t i = 0; i < paragraph.runs.size(); ++i) {
    if (paragraph.runs[i].text.empty()) return false;
    if (i > 0 && paragraph.runs[i - 1].format == paragraph.runs[i].format) return false;
  }
  return true;
}

}  // namespace

void Document::Normalize() {
  for (Paragraph& paragraph : paragraphs) {
    if (IsNormal(paragraph)) continue;
    SmallVector<Run, 1> merged;
    merged.reserve(paragraph.runs.size());
    for (Run& run : paragraph.runs) {
      if (run.text.empty()) continue;
      if (!merged.empty() && merged.back().format == run.format) {
        merged.back().text += run.text;
      } else {
        merged.push_back(std::move(run));
      }
    }
    paragraph.runs = std::move(merged);
  }
  if (paragraphs.empty()) paragraphs.emplace_back();
}

}  // namespace richtext
