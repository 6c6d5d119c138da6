// Feeds arbitrary bytes to the favourites reader. Beyond "never crash", checks what must hold
// for any input: a document always has a paragraph, its text is valid UTF-8 (the text buffer
// that shows the list refuses the whole text otherwise), runs hold no empty text, and writing
// the document then reading it back gives the same document; link spans lie inside their text;
// a picture's or object's run is one U+FFFC naming an object the document holds, and its group
// is written back whole; asking for what was repaired gives the same document, and offsets in
// the input, in order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "richtext/encoding.h"
#include "richtext/richtext.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const richtext::LoadedDocument loaded = richtext::ReadDocument(bytes, "UTF-8");
  const richtext::Document& document = loaded.document;
  Check(!document.paragraphs.empty());
  for (const richtext::Paragraph& paragraph : document.paragraphs) {
    const std::string text = paragraph.Text();
    Check(richtext::encoding::IsValidUtf8(text));
    std::size_t previousEnd = 0;
    for (const richtext::UrlSpan& span : richtext::FindUrls(text)) {
      Check(span.begin >= previousEnd && span.begin < span.end && span.end <= text.size());
      previousEnd = span.end;
    }
    if (!loaded.wasRtf) continue;
    for (const richtext::Run& run : paragraph.runs) {
      Check(!run.text.empty());
      if (run.object == 0) continue;
      Check(run.object <= document.objects.size() && run.text == "\xEF\xBF\xBC");
    }
  }
  if (loaded.wasRtf) {
    richtext::RtfDiagnostics diagnostics;
    Check(richtext::ReadRtf(bytes, diagnostics) == document);
    Check(diagnostics.size() <= richtext::kMaxRtfDiagnostics);
    for (std::size_t i = 0; i < diagnostics.size(); ++i)
      Check(diagnostics[i].offset <= size &&
            (i == 0 || diagnostics[i - 1].offset <= diagnostics[i].offset));
  }
  const std::string written = richtext::WriteRtf(document);
  for (const richtext::InlineObject& object : document.objects)
    if (object.rtf.fonts.empty() && object.rtf.colors.empty())
      Check(written.find(object.rtf.rtf) != std::string::npos);
  Check(richtext::ReadRtf(written) == (loaded.wasRtf ? document : [&] {
          richtext::Document normal = document;
          normal.Normalize();
          return normal;
        }()));
  return 0;
}
