// A short page of the program's own shown in a frame in place of a page whose web process
// stopped, with the look and the Try Again of the error pages loaded in the view. It lies
// over the view, so the view keeps its address, title and history, and it goes as soon as
// the view starts its next load (Try Again, Refresh, Go, Back).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "toolkit/gtk/webkit/page_frame.h"

namespace toolkit::webkit {

struct ErrorPage {
  std::string heading;  // what happened, in a few words
  std::string detail;   // a sentence or two: why, and what the user can do
  std::string address;  // the address of the page it stands for
  // Only the pages loaded in the view (LoadErrorPage) show these.
  std::vector<std::string> reasons;                        // a paragraph each, below the detail
  std::vector<std::pair<std::string, std::string>> facts;  // shown under "Details"
  std::string note;         // a last paragraph, such as why no way on is offered
  std::string proceedLink;  // where "Accept the risk and continue" leads; none when empty
};

void ShowErrorPage(const PageFrame& frame, const ErrorPage& page);

}  // namespace toolkit::webkit
