#include "toolkit/rich_edit.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "toolkit/class_info.h"
#include "toolkit/gtk/native.h"
#include "toolkit/gtk/rich_edit/rich_edit_colours.h"
#include "toolkit/gtk/rich_edit/rich_edit_exchange.h"
#include "toolkit/gtk/rich_edit/rich_edit_find.h"
#include "toolkit/gtk/rich_edit/rich_edit_impl.h"
#include "toolkit/gtk/rich_edit/rich_edit_links.h"
#include "toolkit/platform.h"

namespace toolkit {

using gtk::Insertion;
using gtk::LinkSpan;

namespace {

using Impl = TRichEdit::Impl;

void OnInsertBefore(GtkTextBuffer*, GtkTextIter* at, gchar*, gint, Impl* impl) {
  if (impl->ownChange) return;
  int offset = impl->Offset(*at);
  Insertion insertion = impl->FormatForTyping(offset);
  if (insertion.isProtected && !impl->Ask(offset, offset)) {
    g_signal_stop_emission_by_name(impl->buffer, "insert-text");
    impl->nextInsertion.reset();
    return;
  }
  impl->nextInsertion = insertion;
}

void OnInsertAfter(GtkTextBuffer*, GtkTextIter* end, gchar* text, gint length, Impl* impl) {
  if (impl->filling) return;
  if (impl->ownChange || !impl->nextInsertion) return impl->Invalidate();
  Insertion insertion = *impl->nextInsertion;
  impl->nextInsertion.reset();
  insertion.end = impl->Offset(*end);
  insertion.start = insertion.end - gtk::CountCharacters(std::string_view(text, length));
  insertion.atEnd = impl->NoteTyped(insertion, std::string_view(text, length));
  for (Insertion& earlier : impl->insertions) {
    int shift = insertion.end - insertion.start;
    if (earlier.start >= insertion.start) earlier.start += shift;
    if (earlier.end > insertion.start) earlier.end += shift;
  }
  impl->insertions.push_back(insertion);
  impl->history.Inserted(insertion.start, insertion.end, insertion.end - insertion.start == 1);
  impl->Touch(insertion.start, insertion.end);
  impl->ScheduleFinish();
}

void OnDeleteBefore(GtkTextBuffer* buffer, GtkTextIter* start, GtkTextIter* end, Impl* impl) {
  if (impl->ownChange) return;
  int a = impl->Offset(*start), b = impl->Offset(*end);
  if (a > b) std::swap(a, b);
  if (impl->AnyProtected(a, b) && !impl->Ask(a, b)) {
    g_signal_stop_emission_by_name(buffer, "delete-range");
    impl->deleting.reset();
    return;
  }
  impl->history.Deleting(a, b);
  impl->deleting = {a, b};
}

void OnDeleteAfter(GtkTextBuffer*, GtkTextIter* start, GtkTextIter*, Impl* impl) {
  impl->Invalidate();
  if (impl->ownChange) return;
  if (!impl->deleting) return;
  // Removed characters leave the pending insertions; what follows them moves up.
  auto [a, b] = *impl->deleting;
  impl->deleting.reset();
  auto moved = [a, b](int x) { return x <= a ? x : x >= b ? x - (b - a) : a; };
  for (Insertion& insertion : impl->insertions) {
    insertion.start = moved(insertion.start);
    insertion.end = moved(insertion.end);
  }
  if (impl->dirtyFirst >= 0) {
    impl->dirtyFirst = moved(impl->dirtyFirst);
    impl->dirtyLast = moved(impl->dirtyLast);
  }
  impl->Touch(impl->Offset(*start), impl->Offset(*start));
  impl->ScheduleFinish();
}

void OnTagChanged(GtkTextBuffer*, GtkTextTag* tag, GtkTextIter*, GtkTextIter*, Impl* impl) {
  if (impl->filling) return;
  if (tag == impl->tags.Protect() || impl->tags.IndexOf(tag) >= 0 ||
      impl->tags.FieldIndexOf(tag) >= 0)
    impl->Invalidate();
}

void OnBeginUserAction(GtkTextBuffer*, Impl* impl) {
  ++impl->userActionDepth;
  if (!impl->ownChange) impl->history.BeginGroup();
}

void OnEndUserAction(GtkTextBuffer*, Impl* impl) {
  if (!impl->ownChange) impl->history.EndGroup();
  if (impl->userActionDepth > 0 && --impl->userActionDepth == 0) impl->FinishUserEdit();
}

// Ctrl+Z undoes; Ctrl+Shift+Z and Ctrl+Y redo.
gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, Impl* impl) {
  constexpr guint kModifiers = GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK;
  const guint modifiers = event->state & kModifiers;
  const guint key = gdk_keyval_to_lower(event->keyval);
  if (!(modifiers & GDK_CONTROL_MASK) || (modifiers & GDK_MOD1_MASK)) return FALSE;
  const bool shift = modifiers & GDK_SHIFT_MASK;
  if (key == GDK_KEY_z) return impl->UndoOrRedo(!shift), TRUE;
  if (key == GDK_KEY_y && !shift) return impl->UndoOrRedo(false), TRUE;
  return FALSE;
}

void OnMarkSet(GtkTextBuffer* buffer, GtkTextIter* at, GtkTextMark* mark, Impl* impl) {
  if (mark == gtk_text_buffer_get_insert(buffer) && impl->typingProtected &&
      impl->Offset(*at) != impl->typingOffset)
    impl->typingProtected.reset();
}

gboolean FinishOnIdle(gpointer data) {
  auto* impl = static_cast<Impl*>(data);
  impl->idleSource = 0;
  impl->FinishUserEdit();
  return G_SOURCE_REMOVE;
}

GtkWidget* NewScroller() {
  GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_ALWAYS,
                                 GTK_POLICY_ALWAYS);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroller), GTK_SHADOW_IN);
  gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(scroller), FALSE);
  return scroller;
}

}  // namespace

TRichEdit::Impl::Impl(TRichEdit& control, GtkWidget* scrolledWindow)
    : owner(control),
      scroller(scrolledWindow),
      view(gtk::NewLinkTextView()),
      // Held here too: while a long document is built the view shows a placeholder.
      buffer(GTK_TEXT_BUFFER(g_object_ref(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view))))),
      tags(buffer),
      history(buffer),
      spell(GTK_TEXT_VIEW(view), buffer) {
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), GTK_WRAP_WORD_CHAR);
  gtk_text_view_set_editable(GTK_TEXT_VIEW(view), TRUE);
  gtk_widget_set_has_tooltip(view, TRUE);
  gtk_widget_add_events(view,
                        GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
  gtk_container_add(GTK_CONTAINER(scroller), view);
  gtk_widget_show(view);
  gtk::AcceptDroppedAddresses(owner, GTK_TEXT_VIEW(view));
  ConnectBuilding();  // before find's keys, which read the buffer
  gtk::AttachListFind(GTK_TEXT_VIEW(view), buffer);
  ConnectEditing();
  AttachViewFeatures();
}

// What the buffer and the view report of edits, keys and the pointer.
void TRichEdit::Impl::ConnectEditing() {
  g_signal_connect(buffer, "insert-text", G_CALLBACK(OnInsertBefore), this);
  g_signal_connect_after(buffer, "insert-text", G_CALLBACK(OnInsertAfter), this);
  g_signal_connect(buffer, "delete-range", G_CALLBACK(OnDeleteBefore), this);
  g_signal_connect_after(buffer, "delete-range", G_CALLBACK(OnDeleteAfter), this);
  g_signal_connect_after(buffer, "apply-tag", G_CALLBACK(OnTagChanged), this);
  g_signal_connect_after(buffer, "remove-tag", G_CALLBACK(OnTagChanged), this);
  g_signal_connect(buffer, "begin-user-action", G_CALLBACK(OnBeginUserAction), this);
  g_signal_connect(buffer, "end-user-action", G_CALLBACK(OnEndUserAction), this);
  g_signal_connect_after(buffer, "mark-set", G_CALLBACK(OnMarkSet), this);
  g_signal_connect(view, "key-press-event", G_CALLBACK(OnKeyPress), this);
  ConnectPointer();
}

// Readable colours, links for the keyboard and assistive technology, and what is done before
// the view is drawn: the document built, the shown links found, the tables' grids.
void TRichEdit::Impl::AttachViewFeatures() {
  gtk::KeepColoursReadable(GTK_TEXT_VIEW(view), buffer, tags.Link(), tags.FieldLink());
  gtk::AttachLinks(GTK_TEXT_VIEW(view),
                   {buffer,
                    [this](int offset) -> std::optional<gtk::TextLink> {
                      auto link = LinkAt(offset);
                      if (!link) return std::nullopt;
                      return gtk::TextLink{link->start, link->end, link->url};
                    },
                    [this] {
                      BuildAll();
                      FindLinks(0, gtk_text_buffer_get_line_count(buffer) - 1);
                    },
                    [this](const String& url) {
                      if (owner.OnLinkClick)
                        Guarded([&] { owner.OnLinkClick(&owner, url, TMouseButton::mbLeft); });
                    }});
  // Before its spell checking starts and before it is first drawn.
  g_signal_connect(view, "map",
                   G_CALLBACK(+[](GtkWidget*, Impl* impl) { impl->ShowWhileBuilding(); }), this);
  g_signal_connect(view, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, Impl* impl) -> gboolean {
                     impl->FindShownLinks();
                     return FALSE;
                   }),
                   this);
  g_signal_connect_after(view, "draw",
                         G_CALLBACK(+[](GtkWidget* widget, cairo_t* cr, Impl* impl) -> gboolean {
                           gtk::DrawTableGrids(GTK_TEXT_VIEW(widget), cr, impl->tags);
                           return FALSE;
                         }),
                         this);
}

TRichEdit::Impl::~Impl() {
  if (idleSource) g_source_remove(idleSource);
  if (buildSource) g_source_remove(buildSource);
  g_signal_handlers_disconnect_by_data(buffer, this);
  g_signal_handlers_disconnect_by_data(view, this);
  g_object_unref(buffer);
  if (placeholder) g_object_unref(placeholder);
}

bool TRichEdit::Impl::AnyProtected(int start, int end) const {
  if (start >= end) return false;
  GtkTextIter iter = IterAt(start);
  if (gtk_text_iter_has_tag(&iter, tags.Protect())) return true;
  return gtk_text_iter_forward_to_tag_toggle(&iter, tags.Protect()) && Offset(iter) < end;
}

// Typed text takes the format of the character before it (the first character's at the
// start), or what was set for the caret alone.
Insertion TRichEdit::Impl::FormatForTyping(int offset) const {
  Insertion insertion{offset, offset, -1, false};
  int from = offset > 0 ? offset - 1 : offset;
  GtkTextIter iter = IterAt(from);
  if (!gtk_text_iter_is_end(&iter)) {
    insertion.formatIndex = tags.FormatIndexAt(iter);
    insertion.isProtected = gtk_text_iter_has_tag(&iter, tags.Protect());
  }
  if (typingProtected && typingOffset == offset) insertion.isProtected = *typingProtected;
  // Text typed between two characters of a field's result joins it; at its ends it does not.
  if (offset > 0 && !gtk_text_iter_is_end(&iter)) {
    GtkTextIter after = IterAt(offset);
    const int field = tags.FieldIndexAt(iter);
    if (field >= 0 && !gtk_text_iter_is_end(&after) && tags.FieldIndexAt(after) == field)
      insertion.field = field;
  }
  return insertion;
}

richtext::CharFormat TRichEdit::Impl::FormatOf(const Insertion& insertion) const {
  richtext::CharFormat format =
      insertion.formatIndex >= 0 ? tags.FormatAt(insertion.formatIndex) : defaultFormat;
  format.protect = insertion.isProtected;
  return format;
}

namespace {

// Line breaks other than '\n' and pictures' stand-ins are read back from the buffer otherwise
// than they were typed.
bool ReadsBackAsTyped(std::string_view text) {
  for (const std::string_view other : {"\r", "\u2028", "\u2029", "\uFFFC"})
    if (text.find(other) != std::string_view::npos) return false;
  return true;
}

}  // namespace

// Text the user put after the end, all before it as it was, is an append the file is told
// of; true. Any other insertion changes what the file holds.
bool TRichEdit::Impl::NoteTyped(const Insertion& insertion, std::string_view text) {
  GtkTextIter end = IterAt(insertion.end), start = IterAt(insertion.start);
  if (!gtk_text_iter_is_end(&end) || insertion.field >= 0 || !ReadsBackAsTyped(text)) {
    Invalidate();
    return false;
  }
  file.NoteTyped(text, gtk_text_iter_starts_line(&start), FormatOf(insertion));
  return true;
}

bool TRichEdit::Impl::Ask(int start, int end) {
  bool allow = false;
  if (owner.OnProtectChange) Guarded([&] { owner.OnProtectChange(&owner, start, end, allow); });
  return allow;
}

void TRichEdit::Impl::Touch(int start, int end) {
  dirtyFirst = dirtyFirst < 0 ? start : std::min(dirtyFirst, start);
  dirtyLast = std::max(dirtyLast, end);
}

void TRichEdit::Impl::ApplyFormat(const Insertion& insertion) {
  GtkTextIter start = IterAt(insertion.start), end = IterAt(insertion.end);
  for (int i = 0; i < tags.Count(); ++i)
    if (i != insertion.formatIndex) gtk_text_buffer_remove_tag(buffer, tags.TagAt(i), &start, &end);
  GtkTextTag* format =
      insertion.formatIndex >= 0 ? tags.TagAt(insertion.formatIndex) : tags.TagFor(defaultFormat);
  gtk_text_buffer_apply_tag(buffer, format, &start, &end);
  if (insertion.isProtected)
    gtk_text_buffer_apply_tag(buffer, tags.Protect(), &start, &end);
  else
    gtk_text_buffer_remove_tag(buffer, tags.Protect(), &start, &end);
  if (tags.FieldCount() > 0) ApplyField(insertion, start, end);
}

// Inserted text may have taken a field from the text beside it: only the one chosen stays.
void TRichEdit::Impl::ApplyField(const Insertion& insertion, GtkTextIter& start, GtkTextIter& end) {
  for (GtkTextIter at = start; gtk_text_iter_compare(&at, &end) < 0;) {
    GSList* present = gtk_text_iter_get_tags(&at);
    for (GSList* item = present; item; item = item->next) {
      auto* tag = static_cast<GtkTextTag*>(item->data);
      const int field = tags.FieldIndexOf(tag);
      if (field >= 0 && field != insertion.field)
        gtk_text_buffer_remove_tag(buffer, tag, &start, &end);
    }
    g_slist_free(present);
    if (!gtk_text_iter_forward_to_tag_toggle(&at, nullptr)) break;
  }
  const bool isLink = insertion.field >= 0 && tags.LinkOfField(insertion.field);
  if (insertion.field >= 0)
    gtk_text_buffer_apply_tag(buffer, tags.FieldTagAt(insertion.field), &start, &end);
  if (isLink) {
    gtk_text_buffer_apply_tag(buffer, tags.FieldLink(), &start, &end);
    gtk_text_buffer_apply_tag(buffer, tags.NoSpellCheck(), &start, &end);
  } else {
    gtk_text_buffer_remove_tag(buffer, tags.FieldLink(), &start, &end);
  }
}

void TRichEdit::Impl::ScheduleFinish() {
  if (userActionDepth == 0 && !idleSource)
    idleSource = g_idle_add_full(G_PRIORITY_HIGH_IDLE, FinishOnIdle, this, nullptr);
}

// Gives the text the user inserted its format and finds the links of the lines touched,
// once the edit is over and no iterator of it is in use.
void TRichEdit::Impl::FinishUserEdit() {
  OwnChange own(*this);
  int length = gtk_text_buffer_get_char_count(buffer);
  for (Insertion insertion : insertions) {
    insertion.start = std::clamp(insertion.start, 0, length);
    insertion.end = std::clamp(insertion.end, insertion.start, length);
    appending += insertion.atEnd;  // its format is the one the file was told of
    if (insertion.start < insertion.end) ApplyFormat(insertion);
    appending -= insertion.atEnd;
  }
  insertions.clear();
  if (dirtyFirst >= 0 && autoUrlDetect) {
    // Deletions after the range was noted may have moved its end; a line more either side
    // costs little.
    GtkTextIter first = IterAt(std::min(dirtyFirst, length));
    GtkTextIter last = IterAt(std::min(dirtyLast, length));
    gtk::DetectLinks(buffer, tags, gtk_text_iter_get_line(&first) - 1,
                     gtk_text_iter_get_line(&last) + 1);
  }
  dirtyFirst = dirtyLast = -1;
}

void TRichEdit::Impl::SetDocument(const richtext::Document& document) {
  OwnChange own(*this);
  pending.reset();
  if (buildSource) g_source_remove(std::exchange(buildSource, 0));
  gtk_text_view_set_editable(GTK_TEXT_VIEW(view), TRUE);  // as while a list went in shown
  insertions.clear();
  history.Clear();  // its steps belong to the text replaced
  dirtyFirst = dirtyLast = -1;
  typingProtected.reset();
  tags.pictureWidthLimit = gtk::TextWidthOf(GTK_TEXT_VIEW(view));
  gtk::FillBuffer(buffer, tags, document, /*detectLinks=*/false);  // found where shown
  GtkTextIter start;
  gtk_text_buffer_get_start_iter(buffer, &start);
  gtk_text_buffer_place_cursor(buffer, &start);
  if (gtk_widget_get_mapped(view)) ShowBuffer();
}

Insertion TRichEdit::Impl::InsertOwnText(const std::string& text) {
  OwnChange own(*this);
  GtkTextIter end;
  gtk_text_buffer_get_end_iter(buffer, &end);
  int start = Offset(end);
  Insertion insertion = FormatForTyping(start);
  gtk_text_buffer_insert(buffer, &end, text.data(), static_cast<int>(text.size()));
  insertion.start = start;
  insertion.end = Offset(end);
  ApplyFormat(insertion);
  history.Inserted(insertion.start, insertion.end, /*typed=*/false);
  // The line the text joins is found again; the lines it adds are found where shown or asked
  // about (an import appends a hundred thousand entries).
  if (autoUrlDetect) {
    GtkTextIter first = IterAt(start);
    const int line = gtk_text_iter_get_line(&first);
    gtk::DetectLinks(buffer, tags, line, line);
  }
  return insertion;
}

// The characters around `iter` that `tag` covers without a break.
std::pair<int, int> TRichEdit::Impl::TagRangeAt(const GtkTextIter& iter, GtkTextTag* tag) const {
  GtkTextIter start = iter, end = iter;
  if (!gtk_text_iter_starts_tag(&start, tag)) gtk_text_iter_backward_to_tag_toggle(&start, tag);
  gtk_text_iter_forward_to_tag_toggle(&end, tag);
  return {Offset(start), Offset(end)};
}

// A field that is a link gives its target; a detected address gives its own text.
std::optional<LinkSpan> TRichEdit::Impl::LinkAt(int offset) {
  GtkTextIter iter = IterAt(offset);
  const int line = gtk_text_iter_get_line(&iter);
  FindLinks(line, line);
  iter = IterAt(offset);  // marking links moved the buffer's segments
  if (const int field = tags.FieldIndexAt(iter); field >= 0 && tags.LinkOfField(field)) {
    auto [start, end] = TagRangeAt(iter, tags.FieldTagAt(field));
    return LinkSpan{start, end, file.LinkTarget(tags.LinkOfField(field)->Target())};
  }
  if (!gtk_text_iter_has_tag(&iter, tags.Link())) return std::nullopt;
  auto [start, end] = TagRangeAt(iter, tags.Link());
  return LinkSpan{start, end, TextOf(start, end)};
}

// Restores the text with its formats and finds the links of the lines it touched again.
bool TRichEdit::Impl::UndoOrRedo(bool undo) {
  std::optional<int> caret;
  {
    OwnChange own(*this);
    caret = undo ? history.Undo() : history.Redo();
    if (!caret) return false;
    auto [first, last] = history.Touched();
    if (autoUrlDetect) {
      GtkTextIter a = IterAt(first), b = IterAt(last);
      gtk::DetectLinks(buffer, tags, gtk_text_iter_get_line(&a) - 1,
                       gtk_text_iter_get_line(&b) + 1);
    }
  }
  GtkTextIter at = IterAt(*caret);
  gtk_text_buffer_place_cursor(buffer, &at);
  gtk_text_view_scroll_mark_onscreen(GTK_TEXT_VIEW(view), gtk_text_buffer_get_insert(buffer));
  return true;
}

// The lines on the screen show their links before they are drawn, and before the spell
// checker (which leaves links alone) looks at them.
void TRichEdit::Impl::FindShownLinks() {
  if (!autoUrlDetect || gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)) != buffer) return;
  GdkRectangle shown;
  gtk_text_view_get_visible_rect(GTK_TEXT_VIEW(view), &shown);
  GtkTextIter top, bottom;
  gtk_text_view_get_line_at_y(GTK_TEXT_VIEW(view), &top, shown.y, nullptr);
  gtk_text_view_get_line_at_y(GTK_TEXT_VIEW(view), &bottom, shown.y + shown.height, nullptr);
  // The spell checker looks at a line more either side.
  FindLinks(gtk_text_iter_get_line(&top) - 1, gtk_text_iter_get_line(&bottom) + 1);
}

String TRichEdit::Impl::TextOf(int start, int end) const {
  GtkTextIter a = IterAt(start), b = IterAt(end);
  gchar* text = gtk_text_buffer_get_text(buffer, &a, &b, TRUE);
  String result(text);
  g_free(text);
  return result;
}

TRichEdit::TRichEdit() : TControl(NewScroller()) {
  impl_ = std::make_unique<Impl>(*this, gtk::WidgetOf(*this));
}

TRichEdit::~TRichEdit() = default;

void* TRichEdit::TextWidget() const {
  impl_->BuildAll();  // whoever holds the view may read its buffer
  impl_->ShowBuffer();
  return impl_->view;
}

// Turns the file into a document on another thread, unless the view is on the screen.
void TRichEdit::LoadFromFile(const String& path) {
  if (!impl_->file.Load(path, LocaleCodeset())) return SetSelStart(0);  // already this file's
  impl_->typingProtected.reset();
  if (gtk_widget_get_mapped(impl_->view)) impl_->Join();
}

void TRichEdit::SaveToFile(const String& path) {
  impl_->Join();
  impl_->file.Save(path, impl_->Contents());
}

bool TRichEdit::Modified() const {
  impl_->Join();
  return impl_->file.Modified();
}

namespace {

// Paragraphs ended by CR LF, LF or CR, separated by '\n'.
std::string LinesOf(const String& text) {
  std::string lines;
  lines.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      lines += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      lines += text[i];
    }
  }
  return lines;
}

}  // namespace

// The file stays in step: what it lacks is this text, at the end.
void TRichEdit::Append(const String& text) {
  impl_->Join();
  const std::string paragraphs = LinesOf(gtk::ShowableText(text));
  if (impl_->pending) return impl_->AppendToPending(paragraphs);
  GtkTextIter end, lineStart;
  gtk_text_buffer_get_end_iter(impl_->buffer, &end);
  lineStart = end;
  gtk_text_iter_set_line_offset(&lineStart, 0);
  const bool lastLineEmpty = gtk_text_iter_equal(&lineStart, &end);
  ++impl_->appending;
  const Insertion insertion = impl_->InsertOwnText(AppendedLines(paragraphs, lastLineEmpty));
  --impl_->appending;
  impl_->file.NoteAppended(paragraphs, lastLineEmpty, impl_->FormatOf(insertion));
}

void TRichEdit::SetSelectionProtected(bool isProtected) {
  if (impl_->Loading()) {  // nothing is selected in a document not yet shown
    impl_->typingProtected = isProtected;
    impl_->typingOffset = 0;
    return;
  }
  GtkTextIter start, end;
  if (!gtk_text_buffer_get_selection_bounds(impl_->buffer, &start, &end)) {
    impl_->typingProtected = isProtected;
    impl_->typingOffset = impl_->Offset(start);
    return;
  }
  Impl::OwnChange own(*impl_);
  if (isProtected)
    gtk_text_buffer_apply_tag(impl_->buffer, impl_->tags.Protect(), &start, &end);
  else
    gtk_text_buffer_remove_tag(impl_->buffer, impl_->tags.Protect(), &start, &end);
}

void TRichEdit::SetSelStart(int position) {
  SetSelection(position, 0);
}

void TRichEdit::SetSelection(int start, int length) {
  if (impl_->Loading() && start <= 0 && length <= 0) return;  // where the caret goes anyway
  impl_->BuildAll();
  int count = gtk_text_buffer_get_char_count(impl_->buffer);
  int from = std::clamp(start, 0, count);
  int to = std::clamp(from + std::max(length, 0), from, count);
  GtkTextIter a = impl_->IterAt(from), b = impl_->IterAt(to);
  gtk_text_buffer_select_range(impl_->buffer, &b, &a);
  // As the caret goes there, the view follows (a hidden one once it is shown): typing lands
  // where the user can see it.
  if (gtk_text_view_get_buffer(GTK_TEXT_VIEW(impl_->view)) == impl_->buffer)
    gtk_text_view_scroll_mark_onscreen(GTK_TEXT_VIEW(impl_->view),
                                       gtk_text_buffer_get_insert(impl_->buffer));
}

int TRichEdit::SelStart() const {
  impl_->BuildAll();
  GtkTextIter start, end;
  gtk_text_buffer_get_selection_bounds(impl_->buffer, &start, &end);
  return impl_->Offset(start);
}

int TRichEdit::SelLength() const {
  impl_->BuildAll();
  GtkTextIter start, end;
  gtk_text_buffer_get_selection_bounds(impl_->buffer, &start, &end);
  return impl_->Offset(end) - impl_->Offset(start);
}

bool TRichEdit::Undo() {
  impl_->BuildAll();
  return impl_->UndoOrRedo(true);
}

bool TRichEdit::Redo() {
  impl_->BuildAll();
  return impl_->UndoOrRedo(false);
}

bool TRichEdit::CanUndo() const {
  impl_->Join();
  return impl_->history.CanUndo();
}

void TRichEdit::SetAutoURLDetect(bool on) {
  if (on == impl_->autoUrlDetect) return;
  impl_->BuildAll();
  impl_->autoUrlDetect = on;
  Impl::OwnChange own(*impl_);
  gtk::ForgetLinks(impl_->buffer, impl_->tags);  // found again where looked at
  gtk_widget_queue_draw(impl_->view);
}

bool TRichEdit::AutoURLDetect() const {
  return impl_->autoUrlDetect;
}

void TRichEdit::SetURLHint(bool on) {
  impl_->urlHint = on;
}

void TRichEdit::SetSpellChecking(bool on) {
  impl_->spell.Set(on);
}

void TRichEdit::SetScrollBars(TScrollStyle style) {
  auto policy = [](bool shown) { return shown ? GTK_POLICY_ALWAYS : GTK_POLICY_NEVER; };
  bool horizontal = style == TScrollStyle::ssHorizontal || style == TScrollStyle::ssBoth;
  bool vertical = style == TScrollStyle::ssVertical || style == TScrollStyle::ssBoth;
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(impl_->scroller), policy(horizontal),
                                 policy(vertical));
}

String TRichEdit::LinkAt(int position) const {
  impl_->BuildAll();
  if (position < 0 || position >= gtk_text_buffer_get_char_count(impl_->buffer)) return {};
  auto link = impl_->LinkAt(position);
  return link ? link->url : String();
}

void TRichEdit::Repaint() {
  gtk_widget_queue_draw(impl_->view);
}

String TRichEdit::Text() const {
  impl_->BuildAll();
  String text;
  for (const char c : gtk::DocumentText(impl_->buffer, impl_->tags)) {
    if (c == '\n') text += '\r';
    text += c;
  }
  return text;
}

void TRichEdit::SetText(const String& text) {
  impl_->Join();
  impl_->SetDocument(richtext::Document::FromPlainText(text, impl_->defaultFormat));
  impl_->Invalidate();
}

void TRichEdit::SetAccessibleName(const String& name) {
  atk_object_set_name(gtk_widget_get_accessible(impl_->view), name.c_str());
}

const ClassInfo& RichEditClassInfo() {
  static const ClassInfo info{
      .name = "TRichEdit",
      .parent = &ControlClass(),
      .create = [] { return std::make_unique<TRichEdit>(); },
      .properties =
          {
              StringProperty("Text", &TRichEdit::SetText),
              BoolProperty("AutoURLDetect", &TRichEdit::SetAutoURLDetect),
              BoolProperty("URLHint", &TRichEdit::SetURLHint),
              BoolProperty("SpellChecking", &TRichEdit::SetSpellChecking),
              EnumProperty("ScrollBars", &TRichEdit::SetScrollBars,
                           {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"}),
              StringProperty("AccessibleName", &TRichEdit::SetAccessibleName),
          },
      .events = {EventProperty("OnLinkClick", &TRichEdit::OnLinkClick),
                 EventProperty("OnProtectChange", &TRichEdit::OnProtectChange)},
  };
  return info;
}

}  // namespace toolkit
