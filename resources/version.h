// The program's names and version numbers. The same strings are carried in the executable's
// ".note.tamlo.version" section, in the desktop entry and in the AppStream metainfo.
#pragma once

#include <string_view>

namespace tamlo::resources {

inline constexpr std::string_view kProductName = "TamloWebBrowser";
inline constexpr std::string_view kFileVersion = "1.1.1.20";
inline constexpr std::string_view kProductVersion = "1.0.0.0";
inline constexpr std::string_view kInternalName = "TamloWebBrowser.Exe";
inline constexpr std::string_view kFileDescription = "TamloWebBrowser";

}  // namespace tamlo::resources
