#include "toolkit/gtk/rich_edit/rich_edit_text_copy.h"

#include <utility>

namespace toolkit::gtk {

namespace {

// A slice takes about 3 ms; the lines per piece keep the clock out of the copying itself.
constexpr gint64 kSliceUs = 3000;
constexpr int kLinesPerPiece = 256;

}  // namespace

SlicedTextCopy::SlicedTextCopy(GtkTextBuffer* buffer, Done done)
    : buffer_(GTK_TEXT_BUFFER(g_object_ref(buffer))), done_(std::move(done)) {
  g_signal_connect(buffer_, "changed", G_CALLBACK(Restart), this);
  // Below the drawing and the input: the window goes on answering while the copy is made.
  source_ = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, CopySome, this, nullptr);
}

SlicedTextCopy::~SlicedTextCopy() {
  if (source_) g_source_remove(source_);
  g_signal_handlers_disconnect_by_data(buffer_, this);
  g_object_unref(buffer_);
}

void SlicedTextCopy::Restart(GtkTextBuffer*, gpointer self) {
  auto* copy = static_cast<SlicedTextCopy*>(self);
  copy->text_.clear();
  copy->line_ = 0;
}

// Room for the text at once: a long text grown by doubling copies itself in one slice.
void SlicedTextCopy::Reserve() {
  const auto characters = static_cast<std::size_t>(gtk_text_buffer_get_char_count(buffer_));
  text_.reserve(characters + characters / 4);
}

gboolean SlicedTextCopy::CopySome(gpointer self) {
  auto* copy = static_cast<SlicedTextCopy*>(self);
  const gint64 until = g_get_monotonic_time() + kSliceUs;
  if (copy->line_ == 0) copy->Reserve();
  GtkTextIter from, to;
  do {
    gtk_text_buffer_get_iter_at_line(copy->buffer_, &from, copy->line_);
    copy->line_ += kLinesPerPiece;
    gtk_text_buffer_get_iter_at_line(copy->buffer_, &to, copy->line_);
    if (gtk_text_iter_get_line(&to) < copy->line_) gtk_text_buffer_get_end_iter(copy->buffer_, &to);
    gchar* piece = gtk_text_buffer_get_slice(copy->buffer_, &from, &to, TRUE);
    copy->text_ += piece;
    g_free(piece);
    if (gtk_text_iter_is_end(&to)) {
      copy->source_ = 0;
      g_signal_handlers_disconnect_by_data(copy->buffer_, copy);
      Done done = std::move(copy->done_);
      done(std::move(copy->text_));  // may delete the copy
      return G_SOURCE_REMOVE;
    }
  } while (g_get_monotonic_time() < until);
  return G_SOURCE_CONTINUE;
}

}  // namespace toolkit::gtk
