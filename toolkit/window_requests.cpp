/*
 * Limits a page's windows by the last gesture spent and a running count.
 */
#include "toolkit/window_requests.h"

namespace toolkit {

bool WindowRequests::Admit(std::uint64_t gesture, bool siteAllowed) {
  if (!siteAllowed) {
    if (gesture == 0 || gesture == lastGesture_ || opened_ >= kMostWindowsPerPage) return false;
    lastGesture_ = gesture;
  }
  // Windows of allowed sites also use up the count.
  ++opened_;
  return true;
}

void WindowRequests::NewPage() {
  opened_ = 0;
  lastGesture_ = 0;
}

}  // namespace toolkit
