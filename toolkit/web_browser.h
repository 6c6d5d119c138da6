// The web-browser control. (Being written: public face fixed, behaviour to come.)
#pragma once

#include <cstdint>
#include <string_view>

#include "toolkit/control.h"
#include "toolkit/events.h"

namespace toolkit {

struct ClassInfo;

inline constexpr std::int32_t CSC_UPDATECOMMANDS = -1;
inline constexpr std::int32_t CSC_NAVIGATEFORWARD = 1;
inline constexpr std::int32_t CSC_NAVIGATEBACK = 2;

class TWebBrowser : public TControl {
 public:
  static constexpr std::string_view kClassName = "TWebBrowser";
  TWebBrowser();

  TTitleChangeEvent OnTitleChange;
  TCommandStateChangeEvent OnCommandStateChange;

  void Navigate(const String& url);
  void GoBack();
  void GoForward();
  void Refresh();
  void Stop();
  bool Busy() const;
  String LocationName() const;
  String LocationURL() const;
};

const ClassInfo& WebBrowserClassInfo();

}  // namespace toolkit
