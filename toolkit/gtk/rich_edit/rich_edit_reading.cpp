// The document read for whoever needs all of it without holding up the window: the text is
// copied a slice at a time (SlicedTextCopy), the fields' places are taken at once when it is
// complete, and the paragraphs and runs are made on another thread.
#include <algorithm>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "toolkit/gtk/rich_edit/rich_edit_impl.h"
#include "toolkit/gtk/rich_edit/rich_edit_text_copy.h"

namespace toolkit {
namespace gtk {

namespace {

// Characters [start, end) of the buffer: a field's result (field > 0), or text shown that is
// not part of the document (field 0).
struct Span {
  int start, end;
  std::uint32_t field;
  bool operator<(const Span& other) const { return start < other.start; }
};

void AddSpans(GtkTextBuffer* buffer, GtkTextTag* tag, std::uint32_t field,
              std::vector<Span>& spans) {
  GtkTextIter iter;
  gtk_text_buffer_get_start_iter(buffer, &iter);
  if (!gtk_text_iter_has_tag(&iter, tag) && !gtk_text_iter_forward_to_tag_toggle(&iter, tag))
    return;
  do {
    const int start = gtk_text_iter_get_offset(&iter);
    gtk_text_iter_forward_to_tag_toggle(&iter, tag);
    spans.push_back({start, gtk_text_iter_get_offset(&iter), field});
  } while (gtk_text_iter_forward_to_tag_toggle(&iter, tag));
}

std::vector<Span> SpansOf(GtkTextBuffer* buffer, const FormatTags& tags) {
  std::vector<Span> spans;
  AddSpans(buffer, tags.DirectionMark(), 0, spans);
  AddSpans(buffer, tags.ListLabel(), 0, spans);
  for (int i = 0; i < tags.FieldCount(); ++i)
    AddSpans(buffer, tags.FieldTagAt(i), static_cast<std::uint32_t>(i + 1), spans);
  std::sort(spans.begin(), spans.end());
  return spans;
}

// Paragraphs at the breaks, a run wherever the field changes; text shown only is left out.
class DocumentMaker {
 public:
  DocumentMaker(std::string text, std::vector<Span> spans, std::vector<richtext::Field> fields)
      : text_(std::move(text)), spans_(std::move(spans)) {
    document_.fields = std::move(fields);
  }

  richtext::Document Make() {
    WalkParagraphs(text_, *this);
    return std::move(document_);
  }

  // What WalkParagraphs hands over. The span the character at `offset` is in decides which run
  // it joins.
  void At(std::size_t pos, int offset) {
    while (next_ < spans_.size() && spans_[next_].end <= offset) ++next_;
    const bool inside = next_ < spans_.size() && spans_[next_].start <= offset;
    const bool shownOnly = inside && spans_[next_].field == 0;
    const std::uint32_t field = inside ? spans_[next_].field : 0;
    if (shownOnly == skipping_ && field == field_) return;
    Close(pos);
    runStart_ = pos;
    skipping_ = shownOnly;
    field_ = field;
  }
  void Break(std::size_t pos, std::size_t next) {
    Close(pos);
    document_.paragraphs.emplace_back();
    runStart_ = next;
  }
  void Character(std::size_t, std::size_t) {}
  void End(std::size_t size) { Close(size); }

 private:
  void Close(std::size_t end) {
    if (end > runStart_ && !skipping_)
      document_.paragraphs.back().runs.push_back(
          {text_.substr(runStart_, end - runStart_), {}, field_});
    runStart_ = end;
  }

  std::string text_;
  std::vector<Span> spans_;
  richtext::Document document_;
  std::size_t next_ = 0, runStart_ = 0;
  std::uint32_t field_ = 0;
  bool skipping_ = false;
};

}  // namespace

// Waits for a document being loaded to be wholly in the buffer, then copies it.
class ContentReading : public std::enable_shared_from_this<ContentReading> {
 public:
  using Done = std::function<void(richtext::Document)>;
  ContentReading(TRichEdit::Impl& impl, Done done) : impl_(impl), done_(std::move(done)) {}
  ~ContentReading() {
    if (waitSource_) g_source_remove(waitSource_);
  }

  void Start() {
    if (impl_.Loading()) {
      waitSource_ = g_timeout_add_full(G_PRIORITY_LOW, 100, WaitForLoad, this, nullptr);
      return;
    }
    copy_ = std::make_unique<SlicedTextCopy>(impl_.buffer,
                                             [this](std::string text) { Copied(std::move(text)); });
  }

 private:
  static gboolean WaitForLoad(gpointer self) {
    auto* reading = static_cast<ContentReading*>(self);
    if (reading->impl_.Loading()) return G_SOURCE_CONTINUE;
    reading->waitSource_ = 0;
    reading->Start();
    return G_SOURCE_REMOVE;
  }

  struct Made {
    std::weak_ptr<ContentReading> reading;
    richtext::Document document;
  };

  void Copied(std::string text) {
    std::vector<richtext::Field> fields;
    for (int i = 0; i < impl_.tags.FieldCount(); ++i) fields.push_back(impl_.tags.FieldAt(i));
    std::thread([reading = weak_from_this(), text = std::move(text),
                 spans = SpansOf(impl_.buffer, impl_.tags), fields = std::move(fields)]() mutable {
      auto made = std::make_unique<Made>(
          reading, DocumentMaker(std::move(text), std::move(spans), std::move(fields)).Make());
      // Freeing a long list's document takes a while: here, when nobody wants it any more.
      if (!reading.expired())
        g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, Deliver, made.release(), nullptr);
    }).detach();
  }

  static gboolean Deliver(gpointer data) {
    std::unique_ptr<Made> made(static_cast<Made*>(data));
    if (auto reading = made->reading.lock()) {
      Done done = std::move(reading->done_);
      reading->impl_.reading.reset();  // deletes this reading; `done` may start another
      Guarded([&] { done(std::move(made->document)); });
    }
    return G_SOURCE_REMOVE;
  }

  TRichEdit::Impl& impl_;
  Done done_;
  std::unique_ptr<SlicedTextCopy> copy_;
  guint waitSource_ = 0;
};

}  // namespace gtk

void TRichEdit::ReadContentLater(std::function<void(richtext::Document)> done) {
  impl_->reading = std::make_shared<gtk::ContentReading>(*impl_, std::move(done));
  impl_->reading->Start();
}

}  // namespace toolkit
