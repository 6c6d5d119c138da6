// Writing only the end of a document that grew at its end: the bytes are those of writing the
// whole document again, or the writer says it cannot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"

namespace richtext {
namespace {

// Appends as the list does: on an empty last line the text and a break, else a break first.
Document Appended(Document document, const std::string& text, const CharFormat& format) {
  const bool lastEmpty = document.paragraphs.back().runs.empty();
  const Document added = Document::FromPlainText(lastEmpty ? text + "\n" : "\n" + text, format);
  Paragraph& last = document.paragraphs.back();
  for (const Run& run : added.paragraphs.front().runs) last.runs.push_back(run);
  for (std::size_t p = 1; p < added.paragraphs.size(); ++p)
    document.paragraphs.push_back(added.paragraphs[p]);
  return document;
}

std::vector<Paragraph> From(const Document& document, std::size_t first) {
  return {document.paragraphs.begin() + static_cast<std::ptrdiff_t>(first),
          document.paragraphs.end()};
}

CharFormat Bold() {
  CharFormat format;
  format.bold = true;
  return format;
}

CharFormat Red() {
  CharFormat format;
  format.color = Color{255, 0, 0};
  return format;
}

CharFormat Font(const char* name) {
  CharFormat format;
  format.fontName = FontName(name);
  return format;
}

TEST(RtfWriterTail, AnAppendedEndIsWrittenAsTheWholeDocumentWouldBe) {
  const std::string entry =
      "18/12/2026: P\xC3\xA1gina \xE6\x97\xA5\xF0\x9F\x98\x80 {x}\\y\r\n"
      "http://127.0.0.1:47831/start.html";
  struct Case {
    const char* name;
    Document document;
    CharFormat format;
    bool written;  // else the whole document must be written
  } cases[] = {
      {"empty list", Document(), CharFormat(), true},
      {"one line of text", Document::FromPlainText("first"), CharFormat(), true},
      {"list ending in a break", Document::FromPlainText("a\nhttp://a.example/\n"), CharFormat(),
       true},
      {"in a format the list has", ReadRtf("{\\rtf1\\ansi plain {\\b bold}\\par\\b x\\par}"),
       Bold(), true},
      {"in a colour the list has",
       ReadRtf("{\\rtf1\\ansi{\\colortbl;\\red255\\green0\\blue0;}\\cf1 red\\par}"), Red(), true},
      {"after a field",
       ReadRtf("{\\rtf1\\ansi {\\field{\\*\\fldinst HYPERLINK \"http://a.example/\"}"
               "{\\fldrslt named}}\\par}"),
       CharFormat(), true},
      {"in a colour the list lacks", Document::FromPlainText("first\n"), Red(), false},
      {"in a font the list lacks", Document::FromPlainText("first\n"), Font("Courier New"), false},
      {"after paragraph formats", ReadRtf("{\\rtf1\\ansi\\pard\\qc centred\\par\\pard}"),
       CharFormat(), false},
      {"in a field still open",
       ReadRtf("{\\rtf1\\ansi {\\field{\\*\\fldinst HYPERLINK \"http://a.example/\"}"
               "{\\fldrslt named}}}"),
       CharFormat(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RtfEnding ending;
    std::string file = WriteRtf(c.document, ending);
    EXPECT_EQ(file, WriteRtf(c.document));
    Document document = c.document;
    for (int add = 0; add < 3; ++add) {
      SCOPED_TRACE(add);
      const std::size_t last = document.paragraphs.size() - 1;
      document = Appended(document, entry + std::to_string(add), c.format);
      RtfEnding next;
      const auto tail = WriteRtfTail(ending, From(document, last), next);
      ASSERT_EQ(tail.has_value(), c.written);
      if (!tail) break;
      file = file.substr(0, ending.lastParagraphAt) + *tail;
      EXPECT_EQ(file, WriteRtf(document));
      ending = next;
    }
  }
}

// A tail of the last paragraph alone, unchanged, writes the same end again.
TEST(RtfWriterTail, TheLastParagraphAloneWritesTheSameEnd) {
  for (const char* text : {"", "one", "one\ntwo", "one\n"}) {
    SCOPED_TRACE(text);
    const Document document = Document::FromPlainText(text);
    RtfEnding ending, next;
    const std::string file = WriteRtf(document, ending);
    const auto tail = WriteRtfTail(ending, {ending.lastParagraph}, next);
    ASSERT_TRUE(tail.has_value());
    EXPECT_EQ(file.substr(ending.lastParagraphAt), *tail);
    EXPECT_EQ(next.lastParagraphAt, ending.lastParagraphAt);
  }
}

}  // namespace
}  // namespace richtext
