// The standard controls the program's windows are made of.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "toolkit/control.h"
#include "toolkit/events.h"

namespace toolkit {

class TPanel : public TWinControl {
 public:
  static constexpr std::string_view kClassName = "TPanel";
  TPanel();
};

class TGroupBox : public TWinControl {
 public:
  static constexpr std::string_view kClassName = "TGroupBox";
  TGroupBox();

 protected:
  void* ChildContainer() const override { return box_; }

 private:
  void* box_;
};

// Images of one size drawn from SVG text, crisp at any scale factor of the screen.
class TImageList : public TComponent {
 public:
  static constexpr std::string_view kClassName = "TImageList";
  void SetWidth(int width) { width_ = width; }
  void SetHeight(int height) { height_ = height; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Artwork: SVG text, optionally after PNG renderings of it (resources/resources.h).
  void Add(std::string_view artwork) { images_.emplace_back(artwork); }
  int Count() const { return static_cast<int>(images_.size()); }
  // A native image widget showing image `index`, or nullptr when there is none.
  void* CreateImageWidget(int index) const;

 private:
  int width_ = 16, height_ = 16;
  std::vector<std::string> images_;
};

class TToolBar : public TWinControl {
 public:
  static constexpr std::string_view kClassName = "TToolBar";
  TToolBar();
  void SetImages(TImageList* images) { images_ = images; }
  TImageList* Images() const { return images_; }
  void SetShowCaptions(bool show);
  bool ShowCaptions() const { return showCaptions_; }
  void SetButtonWidth(int width) { buttonWidth_ = width; }
  void SetButtonHeight(int height) { buttonHeight_ = height; }
  int ButtonWidth() const { return buttonWidth_; }
  int ButtonHeight() const { return buttonHeight_; }
  void SetTransparent(bool transparent);
  // Bit i set draws edge i: left, top, right, bottom.
  void SetEdgeBorders(unsigned edges);

 protected:
  void AddNativeChild(TControl* child) override;
  std::string StyleRules() const override;

 private:
  TImageList* images_ = nullptr;
  bool showCaptions_ = false;
  bool transparent_ = false;
  unsigned edges_ = 0;
  int buttonWidth_ = 23, buttonHeight_ = 22;
};

enum class TToolButtonStyle { tbsButton, tbsCheck, tbsSeparator };

class TToolButton : public TControl {
 public:
  static constexpr std::string_view kClassName = "TToolButton";
  TToolButton();

  TNotifyEvent OnClick;

  const String& Caption() const { return caption_; }
  void SetCaption(const String& caption) { caption_ = caption; }
  void SetImageIndex(int index) { imageIndex_ = index; }
  void SetStyle(TToolButtonStyle style) { style_ = style; }
  void SetAutoSize(bool autoSize) { autoSize_ = autoSize; }
  // Builds the native item once the layout has set every property (called by the toolbar).
  void Realize(const TToolBar& toolbar);

 protected:
  void ApplySize() override;

 private:
  static void HandleClicked(void* item, void* self);
  String caption_;
  int imageIndex_ = -1;
  TToolButtonStyle style_ = TToolButtonStyle::tbsButton;
  bool autoSize_ = false;
  int buttonWidth_ = -1, buttonHeight_ = -1;
};

// One entry an edit suggests while the user types: shown with its title, it puts its text
// into the edit when chosen.
struct TEditSuggestion {
  String title;
  String text;
};
// The rows a source has for one text. It may be called from any thread, and again later with
// newer rows (each call replaces the rows shown); rows for a text the edit no longer holds are
// not shown.
using TSuggestionReply = std::function<void(std::vector<TEditSuggestion>)>;
using TSuggestionSource = std::function<void(const String& typed, TSuggestionReply reply)>;

// Single-line edit. Enter does nothing of its own.
class TEdit : public TControl {
 public:
  static constexpr std::string_view kClassName = "TEdit";
  TEdit();
  ~TEdit() override;

  // The keyboard focus left the edit (within its window: switching to another window is no
  // exit, the focus comes back there).
  TNotifyEvent OnExit;

  String Text() const;
  // Sets the text and clears Modified.
  void SetText(const String& text);
  // Whether the user changed the text since the program last set it.
  bool Modified() const { return modified_; }
  // Clearing it ends the user's edit: the suggestions shown close.
  void SetModified(bool modified);
  // Whether the edit is its window's focused control.
  bool Focused() const;
  void SetFocus();
  void SelectAll();
  // Lists what `source` gives for the text under the edit at each change the user makes
  // (never at SetText) under it, without holding up the typing; the arrow keys pick one, and
  // Enter or a click puts its text in. The list takes neither the pointer nor the keyboard:
  // a click elsewhere does what it does, and closes the list.
  void SetSuggestionSource(TSuggestionSource source);

  struct Suggestions;  // the list shown under the edit (edit_suggestions.cpp)

 private:
  void RefillSuggestions();
  void HideSuggestions();
  static void HandleChanged(void* editable, void* self);
  static void HandleFocusNotify(void* widget, void* property, void* self);
  std::shared_ptr<Suggestions> suggestions_;
  bool choosing_ = false;
  bool modified_ = false;
  bool settingText_ = false;
};

}  // namespace toolkit
