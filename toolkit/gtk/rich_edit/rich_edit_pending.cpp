// The control's pending document: a loaded document goes into the buffer in idle slices, and
// until it is all there it is what a write or an append works on.
#include <malloc.h>

#include <algorithm>
#include <thread>

#include "toolkit/gtk/rich_edit/rich_edit_impl.h"

namespace toolkit {

namespace {

using Impl = TRichEdit::Impl;

// Slices of about 3 ms: on idle below the windows' own drawing and the engine's events, or
// timed behind a view that shows the buffer.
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

// Enough paragraphs to fill a tall window, the first thing a showing puts into the buffer.
constexpr std::size_t kFirstScreen = 400;

// Behind a view that shows the buffer: slices of 3 ms every 6 ms, ahead of the view's own
// laying out of lines, which would otherwise take every idle moment until the list is all in
// (a minute for a million entries) but after its drawing.
constexpr guint kBehindTheViewMs = 6;
constexpr int kBehindTheViewPriority = GDK_PRIORITY_REDRAW + 2;

// A key, or the context menu's click, in the view while the list is still going in finds it
// all there: the view edits only a whole list.
gboolean BuildAllAtKey(GtkWidget*, GdkEventKey*, Impl* impl) {
  if (impl->pending) impl->BuildAll();
  return GDK_EVENT_PROPAGATE;
}

gboolean BuildAllAtMenu(GtkWidget*, GdkEventButton* event, Impl* impl) {
  if (impl->pending && gdk_event_triggers_context_menu(reinterpret_cast<GdkEvent*>(event)))
    impl->BuildAll();
  return GDK_EVENT_PROPAGATE;
}

}  // namespace

void TRichEdit::Impl::ConnectBuilding() {
  g_signal_connect(view, "key-press-event", G_CALLBACK(BuildAllAtKey), this);
  g_signal_connect(view, "button-press-event", G_CALLBACK(BuildAllAtMenu), this);
}

// The list's first paragraphs are shown at once; the rest goes in behind them, and until it
// is all there nothing edits the buffer, so the pending document stays the list.
void TRichEdit::Impl::ShowWhileBuilding() {
  Join();
  if (!pending) return ShowBuffer();
  if (gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)) == buffer) return;
  if (BuildSome(kFirstScreen)) return;
  gtk_text_view_set_editable(GTK_TEXT_VIEW(view), FALSE);
  gtk_text_view_set_buffer(GTK_TEXT_VIEW(view), buffer);
  GtkTextIter start;
  gtk_text_buffer_get_start_iter(buffer, &start);
  gtk_text_buffer_place_cursor(buffer, &start);
  if (buildSource) g_source_remove(buildSource);
  buildSource =
      g_timeout_add_full(kBehindTheViewPriority, kBehindTheViewMs, BuildOnIdle, this, nullptr);
}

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
  if (gtk_widget_get_mapped(view)) ShowWhileBuilding();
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
  gtk_text_view_set_editable(GTK_TEXT_VIEW(view), TRUE);
  if (gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)) == buffer) return true;  // shown meanwhile
  GtkTextIter start;
  gtk_text_buffer_get_start_iter(buffer, &start);
  gtk_text_buffer_place_cursor(buffer, &start);
  if (gtk_widget_get_mapped(view)) ShowBuffer();
  return true;
}

// A view holding a buffer lays out all of its lines, hidden or not (minutes of the UI thread
// for a million entries): a hidden view keeps the placeholder until it is shown or asked for.
void TRichEdit::Impl::ShowBuffer() {
  if (pending || gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)) == buffer) return;
  gtk_text_view_set_buffer(GTK_TEXT_VIEW(view), buffer);
  gtk_text_view_scroll_mark_onscreen(GTK_TEXT_VIEW(view), gtk_text_buffer_get_insert(buffer));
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
