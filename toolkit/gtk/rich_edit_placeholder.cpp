// Placeholder until the rich-edit control lands: a plain text view.
#include "toolkit/class_info.h"
#include "toolkit/gtk/native.h"
#include "toolkit/rich_edit.h"

namespace toolkit {

// The native widget is a bare GTK text view. The methods below ignore their arguments, and Text
// returns an empty string whatever the user has typed into the view.
TRichEdit::TRichEdit() : TControl(gtk_text_view_new()) {}
void TRichEdit::LoadFromFile(const String&) {}
void TRichEdit::SaveToFile(const String&) {}
void TRichEdit::Append(const String&) {}
void TRichEdit::SetSelectionProtected(bool) {}
void TRichEdit::SetSelStart(int) {}
void TRichEdit::SetAutoURLDetect(bool) {}
void TRichEdit::Repaint() {}
String TRichEdit::Text() const { return {}; }

// The static is built at the first call, so ControlClass() is not called before then; later calls
// return the same object.
const ClassInfo& RichEditClassInfo() {
  static const ClassInfo info{
      .name = "TRichEdit",
      .parent = &ControlClass(),
      .create = [] { return std::make_unique<TRichEdit>(); },
      .events = {EventProperty("OnLinkClick", &TRichEdit::OnLinkClick),
                 EventProperty("OnProtectChange", &TRichEdit::OnProtectChange)},
  };
  return info;
}

}  // namespace toolkit
