// Which of a page's requests for a new window (a link's target, window.open) open. Plain C++:
// no toolkit or engine library is used here.
#pragma once

#include <cstdint>

namespace toolkit {

// One user gesture opens at most one window, as in other browsers, and a page opens at most
// kMostWindowsPerPage in all; a request without a gesture opens nothing. A site the user
// allowed opens what it asks for.
class WindowRequests {
 public:
  static constexpr int kMostWindowsPerPage = 20;

  // `gesture` numbers the user's input the request came with (each click or key its own
  // number), 0 for a request without one. True if the window opens, and then it counts.
  bool Admit(std::uint64_t gesture, bool siteAllowed);
  // The view shows another page: its count starts again.
  void NewPage();

 private:
  std::uint64_t lastGesture_ = 0;
  int opened_ = 0;
};

}  // namespace toolkit
