// Visual controls: a TControl wraps one native widget; a TWinControl holds child controls,
// stacked by their alignment in the order they were inserted.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "toolkit/graphics.h"
#include "toolkit/object.h"

namespace toolkit {

enum class TAlign { alNone, alTop, alClient };
enum class TCursor { crDefault, crHandPoint };

class TWinControl;

class TControl : public TComponent {
 public:
  ~TControl() override;
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  TAlign Align() const { return align_; }
  void SetAlign(TAlign align) { align_ = align; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  virtual void SetWidth(int width);
  virtual void SetHeight(int height);
  bool Enabled() const;
  void SetEnabled(bool enabled);
  bool Visible() const;
  void SetVisible(bool visible);
  const String& Hint() const { return hint_; }
  void SetHint(const String& hint);
  void SetShowHint(bool show);
  void SetColor(TColor color);
  void SetFontName(const String& name);
  void SetFontHeight(int height);
  void SetFontCharset(int charset);
  void SetCursor(TCursor cursor);
  void SetAccessibleName(const String& name);
  // What the control does, for assistive technology (the hint stays the tooltip).
  void SetAccessibleDescription(const String& description);
  const String& AccessibleDescription() const { return accessibleDescription_; }
  TWinControl* Parent() const { return parent_; }

  // The native widget; only the toolkit's own implementation files look inside.
  void* NativeWidget() const { return widget_; }

 protected:
  explicit TControl(void* widget);  // takes ownership of a new native widget
  void ApplyStyle();
  // CSS declarations for this control's own node; subclasses add theirs.
  virtual std::string StyleRules() const;
  virtual void ApplySize();

 private:
  friend class TWinControl;
  void* widget_;
  TWinControl* parent_ = nullptr;
  TAlign align_ = TAlign::alNone;
  int width_ = -1, height_ = -1;
  String hint_;
  String accessibleDescription_;
  bool showHint_ = true;
  std::optional<TColor> color_;
  TFont font_;
  TCursor cursor_ = TCursor::crDefault;
  void* styleProvider_ = nullptr;
};

class TWinControl : public TControl {
 public:
  // Adds a child below the ones already there (alTop), or filling the rest (alClient).
  void InsertControl(TControl* child);
  const std::vector<TControl*>& Controls() const { return children_; }
  // Sets the sizes of this control and of every control inside it again, in the screen's
  // units of now (after the desktop's resolution changed).
  void ApplySizes();

 protected:
  explicit TWinControl(void* widget);
  // The native container that children go into (the widget itself unless a subclass wraps it).
  virtual void* ChildContainer() const;
  virtual void AddNativeChild(TControl* child);

 private:
  std::vector<TControl*> children_;
};

}  // namespace toolkit
