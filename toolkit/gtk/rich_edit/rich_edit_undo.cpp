/*
 * Keeps the edits of a text buffer as steps on two stacks and replays them backwards or forwards.
 * Inserted and Deleting hand each edit to Record, which empties the redo stack and either pushes a
 * step or adds to the open group; Push joins single-character steps into words. Deleted text is
 * copied before it goes, inserted text only when it is undone. An edit's offsets hold for the
 * buffer as it was at that edit, so edits must be replayed strictly in order, with recording held
 * off by the caller.
 */
#include "toolkit/gtk/rich_edit/rich_edit_undo.h"

#include <algorithm>
#include <utility>

namespace toolkit::gtk {

namespace {

// Steps are words with the blank before them: typing " one two" is undone " two", then
// " one"; deleting it from its end backwards, "two" with its blank, then "one" with its.
bool EndsAWord(bool typing, gunichar before, gunichar next) {
  const bool blankBefore = g_unichar_isspace(before), blankNext = g_unichar_isspace(next);
  return typing ? !blankBefore && blankNext : blankBefore && !blankNext;
}

}  // namespace

void UndoHistory::BeginGroup() {
  // Only the outermost group starts afresh; edits in nested ones go to the same step.
  if (groupDepth_++ == 0) group_.reset();
}

void UndoHistory::EndGroup() {
  // An end without a beginning is ignored, so the depth never falls below zero.
  if (groupDepth_ == 0 || --groupDepth_ > 0) return;
  if (group_ && !group_->edits.empty()) Push(std::move(*group_));
  group_.reset();
}

void UndoHistory::Inserted(int start, int end, bool typed) {
  if (start >= end) return;
  Record({true, start, end, nullptr}, typed ? Kind::kTyping : Kind::kOther,
         typed ? CharacterAt(start) : 0);
}

void UndoHistory::Deleting(int start, int end) {
  if (start >= end) return;
  const bool single = end - start == 1;
  Record({false, start, end, Copy(start, end)}, single ? Kind::kDeleting : Kind::kOther,
         single ? CharacterAt(start) : 0);
}

void UndoHistory::Record(Edit edit, Kind kind, gunichar character) {
  // The undone steps' offsets no longer fit the text once something else is edited, so they go,
  // with their pieces.
  for (Step& step : redo_) Free(step);
  redo_.clear();
  if (groupDepth_ == 0) {
    Push(Step{{edit}, kind, character});
    return;
  }
  // Made at the first edit, so a user action that changes no text leaves no step.
  if (!group_) group_ = Step{};
  // A user action of one edit is a key press (or a paste, a cut) and keeps its kind.
  group_->kind = group_->edits.empty() ? kind : Kind::kOther;
  group_->lastCharacter = character;
  group_->edits.push_back(edit);
}

void UndoHistory::Push(Step step) {
  if (!undo_.empty() && step.kind != Kind::kOther && step.kind == undo_.back().kind &&
      step.edits.size() == 1) {
    Step& last = undo_.back();
    const Edit& before = last.edits.back();
    const Edit& edit = step.edits.front();
    // After typing [3,4), typing [4,5) goes on from its end. After deleting [4,5), Backspace
    // deletes [3,4), which ends at the old start; the Delete key deletes [4,5) again, at the same
    // start.
    const bool adjacent = step.kind == Kind::kTyping
                              ? edit.start == before.end
                              : edit.end == before.start || edit.start == before.start;
    if (adjacent &&
        !EndsAWord(step.kind == Kind::kTyping, last.lastCharacter, step.lastCharacter)) {
      // The piece's reference passes to the joined step with the pointer; dropping `step` releases
      // nothing, as only Free does.
      last.edits.push_back(edit);
      last.lastCharacter = step.lastCharacter;
      return;
    }
  }
  undo_.push_back(std::move(step));
  if (undo_.size() > kMaxSteps) {
    Free(undo_.front());
    undo_.pop_front();
  }
}

std::optional<int> UndoHistory::Undo() {
  if (undo_.empty()) return std::nullopt;
  Step step = std::move(undo_.back());
  undo_.pop_back();
  int caret = 0;
  touched_ = {-1, -1};
  // Last edit first: each edit's offsets count on the ones before it still being in place.
  for (auto edit = step.edits.rbegin(); edit != step.edits.rend(); ++edit) {
    if (edit->isInsert) {
      // Copied at the first undo only, before the text is removed; Redo inserts from this piece
      // and leaves it for the next undo.
      if (!edit->piece) edit->piece = Copy(edit->start, edit->end);
      Remove(*edit);
      caret = edit->start;
    } else {
      Restore(*edit);
      caret = edit->end;
    }
  }
  redo_.push_back(std::move(step));
  return caret;
}

std::optional<int> UndoHistory::Redo() {
  if (redo_.empty()) return std::nullopt;
  Step step = std::move(redo_.back());
  redo_.pop_back();
  int caret = 0;
  touched_ = {-1, -1};
  for (const Edit& edit : step.edits) {
    if (edit.isInsert) {
      Restore(edit);
      caret = edit.end;
    } else {
      Remove(edit);
      caret = edit.start;
    }
  }
  undo_.push_back(std::move(step));
  return caret;
}

void UndoHistory::Clear() {
  for (Step& step : undo_) Free(step);
  for (Step& step : redo_) Free(step);
  if (group_) Free(*group_);
  undo_.clear();
  redo_.clear();
  group_.reset();
}

// A buffer of the same tag table holds the characters with every tag they carry.
GtkTextBuffer* UndoHistory::Copy(int start, int end) const {
  GtkTextBuffer* piece = gtk_text_buffer_new(gtk_text_buffer_get_tag_table(buffer_));
  GtkTextIter a, b, into;
  gtk_text_buffer_get_iter_at_offset(buffer_, &a, start);
  gtk_text_buffer_get_iter_at_offset(buffer_, &b, end);
  gtk_text_buffer_get_start_iter(piece, &into);
  gtk_text_buffer_insert_range(piece, &into, &a, &b);
  return piece;
}

void UndoHistory::Remove(const Edit& edit) {
  GtkTextIter a, b;
  gtk_text_buffer_get_iter_at_offset(buffer_, &a, edit.start);
  gtk_text_buffer_get_iter_at_offset(buffer_, &b, edit.end);
  gtk_text_buffer_delete(buffer_, &a, &b);
  Touch(edit.start, edit.start);
}

void UndoHistory::Restore(const Edit& edit) {
  GtkTextIter at, from, to;
  gtk_text_buffer_get_iter_at_offset(buffer_, &at, edit.start);
  gtk_text_buffer_get_bounds(edit.piece, &from, &to);
  gtk_text_buffer_insert_range(buffer_, &at, &from, &to);
  Touch(edit.start, edit.end);
}

void UndoHistory::Touch(int start, int end) {
  // A negative start means nothing is touched yet; further edits widen the range.
  touched_.first = touched_.first < 0 ? start : std::min(touched_.first, start);
  touched_.second = std::max(touched_.second, end);
}

gunichar UndoHistory::CharacterAt(int offset) const {
  GtkTextIter iter;
  gtk_text_buffer_get_iter_at_offset(buffer_, &iter, offset);
  return gtk_text_iter_get_char(&iter);
}

void UndoHistory::Free(Step& step) {
  for (Edit& edit : step.edits) {
    if (edit.piece) g_object_unref(edit.piece);
    // Cleared so that freeing the step again would not release the piece twice.
    edit.piece = nullptr;
  }
}

}  // namespace toolkit::gtk
