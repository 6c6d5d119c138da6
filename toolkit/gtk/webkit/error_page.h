// A short page of the program's own shown in a frame in place of a page that cannot be
// shown (a web process that stopped, a load that failed). It lies over the view, so the
// view keeps its address, title and history, and it goes as soon as the view starts its
// next load (Refresh, Go, Back, a link).
#pragma once

#include <string>

#include "toolkit/gtk/webkit/page_frame.h"

namespace toolkit::webkit {

struct ErrorPage {
  std::string heading;  // what happened, in a few words
  std::string detail;   // a sentence or two: why, and what the user can do
  std::string address;  // the address of the page it stands for
};

void ShowErrorPage(const PageFrame& frame, const ErrorPage& page);

}  // namespace toolkit::webkit
