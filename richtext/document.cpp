/*
 * Builds documents from plain text, joins their text back together and brings them into a
 * canonical form, and stores sets of kept words once for the process. A KeptWords holds only a
 * number into a table behind a mutex: its constructor files the words there and rtf() looks them
 * up. Normalize settles the runs of each paragraph first and then calls NormalizeFields, which
 * renumbers the fields by the runs that show them.
 */
#include "richtext/document.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace richtext {

std::string Paragraph::Text() const {
  std::string text;
  for (const Run& run : runs) text += run.text;
  return text;
}

const ParagraphFormat& Paragraph::Format() const {
  // Static, so that the reference handed out for a null format stays valid.
  static const ParagraphFormat kPlain;
  return format ? *format : kPlain;
}

namespace {

// Every set of words read, never freed: files hold few, and the same ones again.
struct WordsTable {
  std::mutex mutex;
  // Held by pointer so that a KeptRtf stays put when the vector grows: rtf() hands out references
  // that outlast its lock.
  std::vector<std::unique_ptr<const KeptRtf>> words;
  std::map<std::string, std::uint32_t> indexByKey;
};

WordsTable& Words() {
  static WordsTable* table = new WordsTable;  // outlives every document
  return *table;
}

std::string KeyOf(const KeptRtf& rtf) {
  // Fonts and colours belong to the key, since `rtf` lacks their numbers and would look alike for
  // two different fonts.
  std::string key = rtf.rtf;
  for (const KeptRtf::Font& font : rtf.fonts)
    key += '\0' + std::to_string(font.at) + ' ' + std::to_string(font.charset) + ' ' +
           std::string(font.name.view());
  for (const KeptRtf::ColorNumber& color : rtf.colors)
    key += '\0' + std::to_string(color.at) + ' ' + char(color.color.r) + char(color.color.g) +
           char(color.color.b);
  return key;
}

}  // namespace

KeptWords::KeptWords(const KeptRtf& rtf) {
  if (rtf.empty()) return;
  WordsTable& table = Words();
  const std::lock_guard lock(table.mutex);
  // The number offered is the one the entry has after the push_back below, so the first set gets 1
  // and 0 stays free for none. For a key already present try_emplace keeps the old number. One
  // lock spans both steps, or map and vector could disagree.
  const auto [found, added] =
      table.indexByKey.try_emplace(KeyOf(rtf), static_cast<std::uint32_t>(table.words.size() + 1));
  if (added) table.words.push_back(std::make_unique<const KeptRtf>(rtf));
  index_ = found->second;
}

const KeptRtf& KeptWords::rtf() const {
  static const KeptRtf kNone;
  if (index_ == 0) return kNone;
  WordsTable& table = Words();
  const std::lock_guard lock(table.mutex);
  return *table.words[index_ - 1];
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
  // The constructor's empty paragraph would otherwise stand before the text.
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
    // In "a\r\nb" the CR at 1 ends "a", i steps to the LF at 2 and the next paragraph starts at 3.
    if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // What follows the last break is a paragraph even when empty: "a\n" gives two, and empty input
  // gives one.
  endParagraph(utf8.size());
  return document;
}

namespace {

bool Joins(const Run& before, const Run& after) {
  return before.format == after.format && before.field == after.field && before.object == 0 &&
         after.object == 0;
}

bool IsNormal(const Paragraph& paragraph) {
  for (std::size_t i = 0; i < paragraph.runs.size(); ++i) {
    if (paragraph.runs[i].text.empty()) return false;
    if (i > 0 && Joins(paragraph.runs[i - 1], paragraph.runs[i])) return false;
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
      if (!merged.empty() && Joins(merged.back(), run)) {
        merged.back().text += run.text;
      } else {
        merged.push_back(std::move(run));
      }
    }
    paragraph.runs = std::move(merged);
  }
  if (paragraphs.empty()) paragraphs.emplace_back();
  NormalizeFields();
}

void Document::NormalizeFields() {
  bool inOrder = true;  // the usual case, checked without copying anything
  std::uint32_t last = 0, highest = 0;
  for (const Paragraph& paragraph : paragraphs) {
    for (const Run& run : paragraph.runs) {
      // A change to another field is in order only if its number is one above the highest so far.
      // Runs 1, 0, 1 fail here, because field 1 is interrupted.
      if (run.field != last && run.field != 0) inOrder = inOrder && run.field == highest + 1;
      if (run.field > highest) highest = run.field;
      last = run.field;
    }
  }
  // A lower `highest` means that fields at the end are shown by no run, a higher one that a run
  // names a field that does not exist.
  if (inOrder && highest == fields.size()) return;

  std::vector<Field> numbered;
  std::uint32_t lastOld = 0;
  for (Paragraph& paragraph : paragraphs) {
    for (Run& run : paragraph.runs) {
      if (run.field == 0 || run.field > fields.size()) {
        // Clearing lastOld makes the next run begin a new stretch even under the same old number:
        // runs 2, 0, 2, 1 become 1, 0, 2, 3, and the new list holds the old second field twice,
        // then the first.
        run.field = lastOld = 0;
        continue;
      }
      if (run.field != lastOld) {
        lastOld = run.field;
        numbered.push_back(fields[run.field - 1]);
      }
      run.field = static_cast<std::uint32_t>(numbered.size());
    }
  }
  fields = std::move(numbered);
}

}  // namespace richtext
