// The standard error box: the application's title as caption, an error icon, one OK button.
#pragma once

#include <exception>
#include <functional>

#include "toolkit/object.h"

namespace toolkit {

// A full stop is appended when the message's last character has a code above that of '.'.
String ErrorBoxMessage(String message);

// Tests replace the dialog with a presenter that records what the box would show.
using ErrorBoxPresenter = std::function<void(const String& caption, const String& message)>;
ErrorBoxPresenter SetErrorBoxPresenter(ErrorBoxPresenter presenter);

void ShowErrorBox(const String& message);
// Shows the message of the exception in flight (std::exception's what(), else a generic text).
void ShowCurrentException();

// Runs an event handler: whatever it throws is shown in the error box and the program goes on.
template <class Fn>
void Guarded(Fn&& fn) noexcept {
  try {
    fn();
  } catch (...) {
    ShowCurrentException();
  }
}

}  // namespace toolkit
