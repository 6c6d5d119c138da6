// The application object: owns the forms, runs the message loop, shows escaped failures.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "toolkit/error_box.h"
#include "toolkit/form.h"

namespace toolkit {

class TApplication {
 public:
  // The desktop's name for the program (its WM_CLASS and Wayland application id, the name of
  // its desktop entry); set before Initialize.
  void SetApplicationId(const String& id) { applicationId_ = id; }
  void Initialize();
  void SetMainFormOnTaskBar(bool onTaskBar) { mainFormOnTaskBar_ = onTaskBar; }
  const String& Title() const { return title_; }
  void SetTitle(const String& title) { title_ = title; }

  // Creates a form; the reference is set before the form's creation handler runs, and the
  // first form created becomes the main window.
  template <class T>
  void CreateForm(T*& reference) {
    auto form = std::make_unique<T>();
    reference = form.get();
    AddForm(std::move(form));
  }

  // Creates a form that the first page need not wait for: at the first idle after the main
  // window has drawn its first frame (the engine is still starting its web process then), or
  // sooner when a command that uses it calls CreateHeldForms. The reference stays null until
  // then.
  template <class T>
  void CreateFormAfterStart(T*& reference) {
    heldForms_.push_back([this, &reference] { CreateForm(reference); });
  }
  // Creates the forms CreateFormAfterStart holds, now, in the order they were given.
  void CreateHeldForms();

  TForm* MainForm() const { return mainForm_; }
  // Shows the main window and dispatches events until it closes; then destroys the forms,
  // last created first, running their destroy handlers.
  void Run();
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Closing the main window asks `check` first (running downloads, the page shown): it
  // returns true when the program may end now; otherwise it has asked the user and, if the
  // user agrees, calls Terminate or CloseMainForm itself. A check added later is asked
  // before those added earlier, which are asked only once it passes. Terminate alone (a
  // signal) asks nothing.
  void AddCloseCheck(std::function<bool()> check) {
    closeCheck_ = [check = std::move(check), earlier = std::move(closeCheck_)] {
      return check() && (!earlier || earlier());
    };
  }
  // The main window's close box and Alt+F4: ends the program unless the close check holds it.
  void CloseMainForm();

 private:
  void AddForm(std::unique_ptr<TForm> form);
  void ShowMainFormWhenIdle();
  void HoldFormsUntilFirstFrame();
  void CreateHeldFormsWhenIdle();
  void DestroyForms();

  String title_;
  String applicationId_;
  bool mainFormOnTaskBar_ = false;
  bool terminated_ = false;
  TForm* mainForm_ = nullptr;
  std::function<bool()> closeCheck_;
  std::vector<std::unique_ptr<TForm>> forms_;
  std::vector<std::function<void()>> heldForms_;
  unsigned heldFormsIdle_ = 0;  // the idle source that creates them, or 0
};

extern TApplication* Application;

}  // namespace toolkit
