// Placeholder until the web-browser control lands: an empty pane.
#include "toolkit/class_info.h"
#include "toolkit/gtk/native.h"
#include "toolkit/web_browser.h"

namespace toolkit {

// The native widget is an empty vertical box. Navigation calls do nothing, so the queries below
// have fixed answers: never busy, with an empty name and address.
TWebBrowser::TWebBrowser() : TControl(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0)) {}
void TWebBrowser::Navigate(const String&) {}
void TWebBrowser::GoBack() {}
void TWebBrowser::GoForward() {}
void TWebBrowser::Refresh() {}
void TWebBrowser::Stop() {}
bool TWebBrowser::Busy() const { return false; }
String TWebBrowser::LocationName() const { return {}; }
String TWebBrowser::LocationURL() const { return {}; }

// Built once, at the first call. The events are declared here by name, so they can be looked up
// although no method above raises them.
const ClassInfo& WebBrowserClassInfo() {
  static const ClassInfo info{
      .name = "TWebBrowser",
      .parent = &ControlClass(),
      .create = [] { return std::make_unique<TWebBrowser>(); },
      .events = {EventProperty("OnTitleChange", &TWebBrowser::OnTitleChange),
                 EventProperty("OnCommandStateChange", &TWebBrowser::OnCommandStateChange)},
  };
  return info;
}

}  // namespace toolkit
