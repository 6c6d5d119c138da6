// Artwork compiled into the executable: the toolbar's image list, the application icon and the
// favourites window's icon. Each is a bundle: PNG renderings at the sizes the program shows
// (toolbar images 16 and 32 pixels, icons 16, 24, 32, 48, 64, 128 and 256), one after another,
// followed by the SVG text they were rendered from.
#pragma once

#include <string_view>

#include "resources/version.h"

namespace tamlo::resources {

// The toolbar image at `index` (0 stop, 1 home, 2 refresh, 3 forward, 4 back, 5 search,
// 6 cross, 7 star, 8 globe with bolt, 9 prohibited, 10 locked, 11 unlocked); each has a
// 16 x 16 view box. An index outside 0..ToolbarImageCount()-1 gives an empty view.
std::string_view ToolbarImage(int index);
int ToolbarImageCount();

std::string_view AppIcon();
std::string_view FavouritesIcon();

}  // namespace tamlo::resources
