// The rich-edit control's state, shared by the files that implement it.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "toolkit/document_file.h"
#include "toolkit/error_box.h"
#include "toolkit/gtk/rich_edit/rich_edit_buffer.h"
#include "toolkit/gtk/rich_edit/rich_edit_spell.h"
#include "toolkit/gtk/rich_edit/rich_edit_undo.h"
#include "toolkit/rich_edit.h"

namespace toolkit {
namespace gtk {

// A character range inserted by the user, and the format its text takes.
struct Insertion {
  int start, end;
  int formatIndex;  // -1: the default format
  bool isProtected;
  int field = -1;      // the field whose result the text joins, or -1
  bool atEnd = false;  // typed after the end, and noted by the file as appended
};

// A link shown in the list: its characters and the address a click on it gives.
struct LinkSpan {
  int start, end;
  String url;
};

class ContentReading;  // rich_edit_reading.cpp

struct Press {
  guint button = 0;
  double x = 0, y = 0;
  int linkStart = -1;
};

// The owner's loop the file's storage runs its later tasks on: GLib's. A task for now waits
// below the windows' drawing and the engine's events; a delayed one runs when due, between
// the text view's layout steps, which for a long list keep the loop busy for seconds (minutes
// under a sanitizer) while the window is hidden and the task's own work is on another thread.
class GLibLoop final : public OwnerLoop {
 public:
  unsigned RunLater(unsigned delayMs, std::function<void()> task) override {
    auto* held = new std::function<void()>(std::move(task));
    auto run = +[](gpointer data) -> gboolean {
      Guarded(*static_cast<std::function<void()>*>(data));
      return G_SOURCE_REMOVE;
    };
    auto free = +[](gpointer data) { delete static_cast<std::function<void()>*>(data); };
    return delayMs == 0 ? g_idle_add_full(G_PRIORITY_LOW, run, held, free)
                        : g_timeout_add_full(G_PRIORITY_DEFAULT, delayMs, run, held, free);
  }
  void Cancel(unsigned id) override { g_source_remove(id); }
};

}  // namespace gtk

struct TRichEdit::Impl {
  TRichEdit& owner;
  GtkWidget* scroller;
  GtkWidget* view;
  GtkTextBuffer* buffer;
  gtk::FormatTags tags;
  gtk::UndoHistory history;
  gtk::SpellChecking spell;
  richtext::CharFormat defaultFormat;

  bool autoUrlDetect = false;
  bool urlHint = false;
  int ownChange = 0;  // depth of the control's own edits, which ask nobody
  int userActionDepth = 0;
  std::vector<gtk::Insertion> insertions;  // of the user action under way
  int dirtyFirst = -1, dirtyLast = -1;     // character range whose lines need their links again
  std::optional<gtk::Insertion> nextInsertion;
  std::optional<std::pair<int, int>> deleting;
  guint idleSource = 0;
  // What will be typed at the caret, when set for it alone.
  std::optional<bool> typingProtected;
  int typingOffset = -1;

  // The file the document comes from and goes to; told of every change but the control's own
  // appends (appending), which it notes as such.
  gtk::GLibLoop loop;
  DocumentFile file{loop,
                    [this](richtext::Document document) { TakeDocument(std::move(document)); }};
  int appending = 0;

  gtk::Press press;
  std::shared_ptr<gtk::ContentReading> reading;  // ReadContentLater's, while under way

  // A loaded document not yet wholly in the buffer is the control's document until it is: a
  // long list costs nothing at start-up. Its paragraphs [0, built) are in the buffer (the
  // rest go in on idle slices, or at once when the view is shown or an operation needs the
  // buffer); an Append meanwhile goes to the document.
  std::optional<richtext::Document> pending;
  std::size_t built = 0;
  guint buildSource = 0;
  int filling = 0;  // the buffer changes only to show the document, which stays in step
  // What the view shows while the buffer is being built: a view over a buffer that grows
  // lays out its lines again at each slice, which costs ten times the building itself.
  GtkTextBuffer* placeholder = nullptr;

  explicit Impl(TRichEdit& control, GtkWidget* scrolledWindow);
  ~Impl();
  // The constructor's steps.
  void ConnectEditing();
  void ConnectPointer();  // rich_edit_pointer.cpp
  void AttachViewFeatures();

  struct OwnChange {
    Impl& impl;
    explicit OwnChange(Impl& i) : impl(i) { ++impl.ownChange; }
    ~OwnChange() { --impl.ownChange; }
  };

  int Offset(const GtkTextIter& iter) const { return gtk_text_iter_get_offset(&iter); }
  GtkTextIter IterAt(int offset) const {
    GtkTextIter iter;
    gtk_text_buffer_get_iter_at_offset(buffer, &iter, offset);
    return iter;
  }
  bool IsProtectedAt(int offset) const {
    GtkTextIter iter = IterAt(offset);
    return !gtk_text_iter_is_end(&iter) && gtk_text_iter_has_tag(&iter, tags.Protect());
  }
  bool AnyProtected(int start, int end) const;
  gtk::Insertion FormatForTyping(int offset) const;
  richtext::CharFormat FormatOf(const gtk::Insertion& insertion) const;
  bool NoteTyped(const gtk::Insertion& insertion, std::string_view text);
  bool Ask(int start, int end);
  void Touch(int start, int end);
  void ApplyFormat(const gtk::Insertion& insertion);
  void FinishUserEdit();
  void ScheduleFinish();
  void SetDocument(const richtext::Document& document);
  void BuildLater(richtext::Document document);
  bool BuildSome(std::size_t paragraphs);
  // Keys and the context menu in the view first put the rest of a pending document into the
  // buffer.
  void ConnectBuilding();
  // The view shows the buffer at once, its first paragraphs in, the rest going in behind.
  void ShowWhileBuilding();
  // The view shows the buffer, once the document is all in it.
  void ShowBuffer();
  // Puts the rest of a pending document into the buffer.
  void BuildAll() {
    Join();
    if (pending) BuildSome(pending->paragraphs.size());
  }
  void TakeDocument(richtext::Document document);
  // Takes the document being read, once it is; rethrows what reading it threw.
  void Join() { file.Join(); }
  bool Loading() const { return file.Reading() || pending.has_value(); }
  DocumentFile::Contents Contents();
  void AppendToPending(const std::string& paragraphs);
  gtk::Insertion InsertOwnText(const std::string& text);
  std::optional<gtk::LinkSpan> LinkAt(int offset);
  std::optional<gtk::LinkSpan> LinkAtWindowPoint(double x, double y);
  // Marks the addresses of lines [first, last] where that was not done yet.
  void FindLinks(int firstLine, int lastLine) {
    if (!autoUrlDetect) return;
    OwnChange own(*this);
    gtk::DetectMissingLinks(buffer, tags, firstLine, lastLine);
  }
  void FindShownLinks();
  std::pair<int, int> TagRangeAt(const GtkTextIter& iter, GtkTextTag* tag) const;
  void ApplyField(const gtk::Insertion& insertion, GtkTextIter& start, GtkTextIter& end);
  String TextOf(int start, int end) const;
  void Invalidate() {
    if (!appending) file.Forget();
  }
  bool UndoOrRedo(bool undo);
};

}  // namespace toolkit
