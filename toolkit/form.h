// A window built from its layout description. Each form publishes the tables the layout
// reader binds by name: its fields (controls) and its handlers (methods).
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "toolkit/control.h"
#include "toolkit/events.h"

namespace toolkit {

enum class TWindowState { wsNormal, wsMinimized, wsMaximized };
enum class TFormStyle { fsNormal, fsStayOnTop };
enum class TPosition { poDesigned, poDesktopCenter, poMainFormCenter };

struct FieldEntry {
  std::string_view name;
  std::string_view className;
  std::function<bool(TComponent*)> assign;  // false when the component is of another class
};

// Field("PanelTop", PanelTop) binds the control named PanelTop to the member PanelTop.
template <class C>
FieldEntry Field(std::string_view name, C*& slot) {
  return {name, C::kClassName, [&slot](TComponent* component) {
            slot = dynamic_cast<C*>(component);
            return slot != nullptr;
          }};
}

// A key the whole window answers, whichever of its controls has the focus (the web page's
// too): a Latin letter, A to Z, with exactly the modifiers named.
struct TShortCut {
  char key;
  bool ctrl = false, alt = false, shift = false;
  bool operator==(const TShortCut&) const = default;
};

class TForm : public TWinControl {
 public:
  static constexpr std::string_view kClassName = "TForm";
  TForm();
  ~TForm() override;

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;

  String Caption() const;
  void SetCaption(const String& caption);
  void SetClientWidth(int width);
  void SetClientHeight(int height);
  TWindowState WindowState() const { return windowState_; }
  void SetWindowState(TWindowState state) { windowState_ = state; }
  void SetFormStyle(TFormStyle style);
  void SetPosition(TPosition position) { position_ = position; }
  void SetIcon(const String& resourceName);

  void Show();
  void Close();
  // Shows the form with every other window of the program disabled until it closes; Escape
  // closes it as its close box does. The keyboard focus then goes back to the widget of the
  // main window that had it.
  int ShowModal();
  bool IsModalShowing() const { return modalLoop_ != nullptr; }

  // Binds a key of the whole window to an action.
  void AddShortCut(TShortCut key, TNotifyEvent action);

  // Reads the layout description and runs the creation handler; called by the application.
  void Create();
  // Runs the destroy handler; called by the application before it deletes the form.
  void Destroy();

  virtual std::string_view ClassName() const = 0;
  virtual std::string_view LayoutName() const = 0;
  virtual std::string_view LayoutText() const = 0;
  virtual std::vector<FieldEntry> Fields() = 0;
  virtual std::vector<HandlerEntry> Handlers() = 0;
  // Named data the layout refers to (images, icons); empty when there is no such resource.
  virtual std::string_view FindResource(std::string_view name) const;

  // Components the layout created that are not controls (image lists), owned by the form.
  void AdoptComponent(std::unique_ptr<TComponent> component);

 protected:
  void ApplySize() override;
  void* ChildContainer() const override;

 private:
  void PlaceOnScreen();
  void FocusFirstRegion();
  static int HandleRegionKey(void* widget, void* event, void* self);
  static void HandleResolution(void* self);
  bool OnCloseRequest();
  static int HandleDelete(void* widget, void* event, void* self);
  static int HandleKeyPress(void* widget, void* event, void* self);

  TWindowState windowState_ = TWindowState::wsNormal;
  TPosition position_ = TPosition::poDesigned;
  int clientWidth_ = -1, clientHeight_ = -1;
  void* modalLoop_ = nullptr;
  std::vector<std::unique_ptr<TComponent>> components_;
  std::vector<std::pair<TShortCut, TNotifyEvent>> shortCuts_;
};

}  // namespace toolkit
