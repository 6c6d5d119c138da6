// The rich-edit control's undo and redo: the user's edits of a text buffer, kept as steps
// that restore the text with its formats. Internal to the rich-edit control.
#pragma once

#include <gtk/gtk.h>

#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

namespace toolkit::gtk {

class UndoHistory {
 public:
  // Steps beyond this many are forgotten, oldest first.
  static constexpr std::size_t kMaxSteps = 500;

  explicit UndoHistory(GtkTextBuffer* buffer) : buffer_(buffer) {}
  ~UndoHistory() { Clear(); }
  UndoHistory(const UndoHistory&) = delete;
  UndoHistory& operator=(const UndoHistory&) = delete;

  // The edits between these make one step (GTK's user actions: a key press, a paste).
  void BeginGroup();
  void EndGroup();
  // After characters [start, end) were inserted; `typed` for the one character of a key.
  void Inserted(int start, int end, bool typed);
  // Before characters [start, end) are deleted: their text and formats are kept.
  void Deleting(int start, int end);
  void Clear();

  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }
  // Undo or redo the last step; the caret's place afterwards, or nullopt when there was
  // nothing to do. The caller keeps the buffer's signals from recording meanwhile.
  std::optional<int> Undo();
  std::optional<int> Redo();
  // The characters the last Undo or Redo changed: [first, last] as offsets.
  std::pair<int, int> Touched() const { return touched_; }

 private:
  struct Edit {
    bool isInsert;
    int start, end;
    GtkTextBuffer* piece;  // the text with its tags; for an insertion, once it was undone
  };
  // Typing and deleting one character at a time join the step before until a word ends.
  enum class Kind { kTyping, kDeleting, kOther };
  struct Step {
    std::vector<Edit> edits;
    Kind kind = Kind::kOther;
    gunichar lastCharacter = 0;
  };

  void Record(Edit edit, Kind kind, gunichar character);
  void Push(Step step);
  GtkTextBuffer* Copy(int start, int end) const;
  void Remove(const Edit& edit);
  void Restore(const Edit& edit);
  gunichar CharacterAt(int offset) const;
  static void Free(Step& step);
  void Touch(int start, int end);

  GtkTextBuffer* buffer_;
  std::deque<Step> undo_;
  std::vector<Step> redo_;
  std::optional<Step> group_;  // the step a user action is building
  int groupDepth_ = 0;
  std::pair<int, int> touched_{0, 0};
};

}  // namespace toolkit::gtk
