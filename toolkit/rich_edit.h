// The rich-text edit control. (Being written: public face fixed, behaviour to come.)
#pragma once

#include <string_view>

#include "toolkit/control.h"
#include "toolkit/events.h"

namespace toolkit {

struct ClassInfo;

class TRichEdit : public TControl {
 public:
  static constexpr std::string_view kClassName = "TRichEdit";
  TRichEdit();

  TLinkClickEvent OnLinkClick;
  TProtectChangeEvent OnProtectChange;

  void LoadFromFile(const String& path);
  void SaveToFile(const String& path);
  void Append(const String& text);
  void SetSelectionProtected(bool isProtected);
  void SetSelStart(int position);
  void SetAutoURLDetect(bool on);
  void Repaint();
  String Text() const;
};

const ClassInfo& RichEditClassInfo();

}  // namespace toolkit
