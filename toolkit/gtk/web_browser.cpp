// The web-browser control: a box that the engine fills with its view, and the events of the
// pane's contract passed on with the control as their sender.
#include "toolkit/web_browser.h"

#include "toolkit/class_info.h"
#include "toolkit/error_box.h"
#include "toolkit/gtk/native.h"

namespace toolkit {

namespace {

void* NewPaneBox() {
  return gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
}

// A static inside the function exists from its first use, whatever the order in which files are
// initialized. It starts empty, which means the WebKit engine.
WebEngineFactory& EngineFactory() {
  static WebEngineFactory factory;
  return factory;
}

}  // namespace

TWebBrowser::TWebBrowser() : TControl(NewPaneBox()) {
  // The base class has made the box by now, so the engine can be given it as the place for its
  // view.
  auto& factory = EngineFactory();
  pane_ = std::make_unique<BrowserPane>(factory ? factory(NativeWidget())
                                                : NewWebKitEngine(NativeWidget()));
  Connect();
}

TWebBrowser::TWebBrowser(std::unique_ptr<WebEngine> engine) : TControl(NewPaneBox()) {
  pane_ = std::make_unique<BrowserPane>(std::move(engine));
  Connect();
}

// The lambdas look at the event members when an event comes, not here, so handlers may be set or
// replaced after construction; without one the event is dropped.
void TWebBrowser::Connect() {
  SetAccessibleName("Web page");
  pane_->onTitleChange = [this](const String& title) {
    if (OnTitleChange) Guarded([&] { OnTitleChange(this, title); });
  };
  pane_->onCommandStateChange = [this](std::int32_t command, bool enable) {
    if (OnCommandStateChange)
      Guarded(
          [&] { OnCommandStateChange(this, command, static_cast<std::int16_t>(enable ? 1 : 0)); });
  };
}

// This and the calls below go straight to the pane, which both constructors create before anything
// can call them.
void TWebBrowser::Navigate(const String& url) {
  pane_->Navigate(url);
}
void TWebBrowser::GoBack() {
  pane_->GoBack();
}
void TWebBrowser::GoForward() {
  pane_->GoForward();
}
void TWebBrowser::Refresh() {
  pane_->Refresh();
}
void TWebBrowser::Stop() {
  pane_->Stop();
}
bool TWebBrowser::Busy() const {
  return pane_->Busy();
}
String TWebBrowser::LocationName() const {
  return pane_->LocationName();
}
String TWebBrowser::LocationURL() const {
  return pane_->LocationURL();
}

// The swap leaves the former factory in the parameter, so the caller gets it back and can restore
// it later. Controls already made keep their engines.
WebEngineFactory SetWebEngineFactory(WebEngineFactory factory) {
  std::swap(EngineFactory(), factory);
  return factory;
}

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
