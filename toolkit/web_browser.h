// The web-browser control: a pane that shows web pages through a browser engine. It keeps
// the pane's contract itself (see BrowserPane); the engine only carries out primitives.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "toolkit/browser_pane.h"
#include "toolkit/control.h"
#include "toolkit/events.h"

namespace toolkit {

struct ClassInfo;

class TWebBrowser : public TControl {
 public:
  static constexpr std::string_view kClassName = "TWebBrowser";
  // Over the WebKitGTK engine, created by the first Navigate.
  TWebBrowser();
  // Over any engine; the engine draws nothing into the pane unless it was made for it.
  explicit TWebBrowser(std::unique_ptr<WebEngine> engine);

  TTitleChangeEvent OnTitleChange;
  // With this engine only on history changes: CSC_NAVIGATEBACK, then CSC_NAVIGATEFORWARD.
  TCommandStateChangeEvent OnCommandStateChange;

  // All return at once; loading goes on in the background. Navigate takes absolute
  // addresses only (IsAbsoluteAddress) and drops other text without a message.
  void Navigate(const String& url);
  void GoBack();
  void GoForward();
  void Refresh();
  void Stop();
  bool Busy() const;
  String LocationName() const;
  String LocationURL() const;

 private:
  void Connect();
  std::unique_ptr<BrowserPane> pane_;
};

const ClassInfo& WebBrowserClassInfo();

// Makes the engine of every TWebBrowser made from now on with the first constructor (as
// layouts make them), given the native box it draws into. Tests put a scripted engine in
// place of WebKit; an empty factory brings WebKit back. Returns the factory it replaces.
using WebEngineFactory = std::function<std::unique_ptr<WebEngine>(void* container)>;
WebEngineFactory SetWebEngineFactory(WebEngineFactory factory);

}  // namespace toolkit
