// The rich-text edit control: shows and edits one rich-text document, draws the web
// addresses in it as links and reports clicks on them, and asks before protected text
// changes. Character positions count characters (code points), a paragraph break being one.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "richtext/document.h"
#include "toolkit/control.h"
#include "toolkit/events.h"

namespace toolkit {

struct ClassInfo;

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TRichEdit : public TControl {
 public:
  static constexpr std::string_view kClassName = "TRichEdit";
  TRichEdit();
  ~TRichEdit() override;

  // Raised when the left or right button is released over a link it was pressed on, without
  // a drag between; URL is a detected address's text, or a link field's target (a relative
  // one made absolute against the folder of the file last loaded, as a file: address).
  TLinkClickEvent OnLinkClick;
  // Raised before the user's edit changes protected text (or types where the typed text
  // would be protected); StartPos and EndPos are the range the edit replaces. AllowChange
  // starts false and the edit happens only when the handler sets it; without a handler,
  // protected text cannot be changed. The control's own operations do not ask.
  TProtectChangeEvent OnProtectChange;

  // Raised when addresses or files are dropped onto the text (a list of them, or text from
  // elsewhere that is one address): Addresses holds them one a line, Position is the
  // character they fell on. With a handler, the control inserts nothing itself.
  std::function<void(TObject* Sender, int Position, const String& Addresses)> OnDropAddresses;

  // Replaces the document by the file's content: RTF, else plain text by its byte-order
  // mark or the locale's code set. Throws EFileError (file_io.h) when it cannot be read.
  void LoadFromFile(const String& path);
  // Writes the document as RTF, replacing the file crash-safely; throws EFileError. A file
  // loaded or saved here that another program changed since is not simply replaced
  // (DocumentFile::Save, document_file.h): appends made here since go to the end of what it
  // holds now, which the control then shows; other changes are written and the version
  // replaced is kept beside it (EFileKeptAside, thrown after the write).
  void SaveToFile(const String& path);
  // Whether the document changed since the file was last loaded or saved.
  bool Modified() const;
  // Adds text at the end; its CR LF, LF and CR become paragraph breaks. After a last line
  // that holds text, a paragraph break comes first; on an empty last line the text goes on
  // that line and a paragraph break follows it.
  void Append(const String& text);
  // Inserts text as paragraphs of their own before the paragraph that holds character
  // `position` (after the last one past the end), as one step of the undo history; its
  // CR LF, LF and CR are paragraph breaks.
  void InsertParagraphs(int position, const String& text);
  // The document as it is now, with its fields (such as named links) and formats.
  richtext::Document Content() const;
  // The document's text and fields, without formats, read a slice at a time between the
  // window's events (once a document being loaded is wholly in the view) and made into a
  // document on another thread, so that a long list holds nothing up; `done` gets it on this
  // thread. A change of the text meanwhile starts the reading again; a later call replaces one
  // still under way.
  void ReadContentLater(std::function<void(richtext::Document)> done);
  // Adds an entry to the context menu, after its own; choosing it runs `onChoose` once the
  // menu has gone.
  void AddMenuEntry(const String& caption, TNotifyEvent onChoose);
  // Sets or clears the protected attribute of the selection, or of what will be typed at the
  // caret when nothing is selected.
  void SetSelectionProtected(bool isProtected);
  // Puts the caret at character `position` (clamped to the document), nothing selected.
  void SetSelStart(int position);
  int SelStart() const;
  int SelLength() const;
  void SetSelection(int start, int length);
  // Takes back the last edit (typing and deleting go by words; a paste, a deleted selection
  // and Append are one step each) or puts it back, text and formats; Ctrl+Z, Ctrl+Shift+Z
  // and Ctrl+Y do the same. False when there was none. Loading a document forgets them.
  bool Undo();
  bool Redo();
  bool CanUndo() const;
  void SetAutoURLDetect(bool on);
  bool AutoURLDetect() const;
  // Shows the link's address (a link field's target) as a tooltip while the pointer is over a
  // link.
  void SetURLHint(bool on);
  void SetSpellChecking(bool on);
  void SetScrollBars(TScrollStyle style);
  void Repaint();
  // What a click on the link at character `position` gives (see OnLinkClick), or "".
  String LinkAt(int position) const;
  // The document as plain text, paragraphs separated by CR LF.
  String Text() const;
  // Replaces the document by one in the default format; CR LF, LF and CR end paragraphs.
  void SetText(const String& text);
  // Names the text area itself for assistive technologies (not its scrolling frame).
  void SetAccessibleName(const String& name);

  // The view's native widget (the text area inside the scrolling frame), for the toolkit and
  // its tests; its buffer then holds the whole document.
  void* TextWidget() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

const ClassInfo& RichEditClassInfo();

}  // namespace toolkit
