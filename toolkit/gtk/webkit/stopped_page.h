// A page whose web process stopped after it was shown: our page lies over the view (the view
// keeps the page's history), and the page's title and address stand in for the view's, which
// WebKit empties just after it reports the end of the process, until the next load starts.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>

#include "toolkit/gtk/webkit/page_frame.h"
#include "toolkit/object.h"

namespace toolkit::webkit {

class StoppedPage {
 public:
  // Keeps the page's title and address and shows why it stopped over the frame's view.
  void Show(const PageFrame& frame, const String& title, const String& uri,
            WebKitWebProcessTerminationReason reason);
  // The next load started: the view's own title and address count again.
  void Forget() { page_.reset(); }

  // What the pane is told: the stopped page's while it stands, else the view's.
  String Title(const String& viewTitle) const { return page_ ? page_->title : viewTitle; }
  String Uri(const String& viewUri) const { return page_ ? page_->uri : viewUri; }

 private:
  struct Page {
    String title;
    String uri;
  };
  std::optional<Page> page_;
};

}  // namespace toolkit::webkit
