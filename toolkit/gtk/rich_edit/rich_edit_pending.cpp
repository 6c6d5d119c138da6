// The control's pending document: a loaded document goes into the buffer in idle slices, and
// until it is all there it is what a write or an append works on.
#include <malloc.h>

#include <algorithm>
#include <thread>

#include "toolkit/gtk/rich_edit/rich_edit_impl.h"

namespace toolkit {

namespace {

using Impl = TRichEdit::Impl;

// Slices of about 3 ms, at a priority below the windows' own drawing and the engine's events.
gboolean BuildOnIdle(gpointer data) {
  auto* impl = static_cast<Impl*>(data);
  const gint64 until = g_get_monotonic_time() + 3000;
  while (impl->pending && g_get_monotonic_time() < until) impl->BuildSome(256);
  if (impl->pending) return G_SOURCE_CONTINUE;
  impl->buildSource = 0;
  return G_SOURCE_REMOVE;
}

// A list read at start-up goes into its view once the first page has had time to load: the
// slices would otherwise come between the page's own events.
constexpr guint kBuildDelayMs = 2000;

gboolean StartBuilding(gpointer data) {
  auto* impl = static_cast<Impl*>(data);
  impl->buildSource = g_idle_add_full(G_PRIORITY_LOW, BuildOnIdle, impl, nullptr);
  return G_SOURCE_REMOVE;
}

}  // namespace

void TRichEdit::Impl::BuildLater(richtext::Document document) {
  SetDocument(richtext::Document());
  {
    OwnChange own(*this);
    ++filling;
    gtk::ClearBuffer(buffer, tags, document);
    --filling;
  }
  pending = std::move(document);
  built = 0;
  if (!placeholder) placeholder = gtk_text_buffer_new(nullptr);
  gtk_text_view_set_buffer(GTK_TEXT_VIEW(view), placeholder);
  buildSource = g_timeout_add_full(G_PRIORITY_LOW, kBuildDelayMs, StartBuilding, this, nullptr);
}

// What was set for typing at the start while the document was on its way stays set.
void TRichEdit::Impl::TakeDocument(richtext::Document document) {
  const std::optional<bool> typing = typingProtected;
  BuildLater(std::move(document));
  typingProtected = typing;
  typingOffset = 0;
}

// The end the file would be written from is the one noted unless the buffer holds paragraph
// formats; a document not yet in the view is written as it is, not from a copy of it.
DocumentFile::Contents TRichEdit::Impl::Contents() {
  return {.endAsNoted = pending || !(tags.HasParagraphTags() || tags.emptyLastParagraph),
          .rtf = [this](richtext::RtfEnding& ending) {
            return pending
                       ? richtext::WriteRtf(*pending, ending)
                       : richtext::WriteRtf(gtk::ReadBuffer(buffer, tags, defaultFormat), ending);
          }};
}

// Puts up to `paragraphs` more of the pending document into the buffer; true once it is all
// there, the caret at its start.
bool TRichEdit::Impl::BuildSome(std::size_t paragraphs) {
  if (!pending) return true;
  OwnChange own(*this);
  ++filling;
  const std::size_t last = std::min(pending->paragraphs.size(), built + paragraphs);
  tags.pictureWidthLimit = gtk::TextWidthOf(GTK_TEXT_VIEW(view));
  gtk::AppendParagraphs(buffer, tags, *pending, built, last, /*detectLinks=*/false);
  built = last;
  --filling;
  if (built < pending->paragraphs.size()) return false;
  // Freeing a long list's many small blocks takes a tenth of a second or more: another thread
  // does it, and then gives them back to the system (without that the process keeps them).
  std::thread([document = std::move(*pending)]() mutable {
    YieldToTheProgram();
    document = richtext::Document();
    ::malloc_trim(0);
  }).detach();
  pending.reset();
  if (buildSource) g_source_remove(std::exchange(buildSource, 0));
  gtk_text_view_set_buffer(GTK_TEXT_VIEW(view), buffer);
  GtkTextIter start;
  gtk_text_buffer_get_start_iter(buffer, &start);
  gtk_text_buffer_place_cursor(buffer, &start);
  return true;
}

// Appends paragraphs to the pending document, in the format of its last character; its last
// paragraph is not in the buffer yet, so nothing shown changes.
void TRichEdit::Impl::AppendToPending(const std::string& paragraphs) {
  richtext::Document& document = *pending;
  richtext::CharFormat format = defaultFormat;
  for (auto p = document.paragraphs.rbegin(); p != document.paragraphs.rend(); ++p)
    if (!p->runs.empty()) {
      format = p->runs.back().format;
      break;
    }
  const bool lastLineEmpty = document.paragraphs.back().runs.empty();
  AddLines(document.paragraphs, AppendedLines(paragraphs, lastLineEmpty), format);
  file.NoteAppended(paragraphs, lastLineEmpty, format);
}

}  // namespace toolkit
