// A page's title as the program shows it: in the caption, the address box's neighbours and
// favourites alike. A page may set a title of any length (megabytes); the desktop, the window
// manager and the favourites file get at most kShownTitleLength characters of it.
#pragma once

#include <cstddef>
#include <string_view>

#include "toolkit/object.h"

namespace toolkit {

constexpr std::size_t kShownTitleLength = 1024;  // characters, the ellipsis included

// `title` (UTF-8) whole when it has at most kShownTitleLength characters; otherwise its
// first kShownTitleLength - 1 characters and "…". Cut between characters, never inside one.
String ShownTitle(std::string_view title);

}  // namespace toolkit
