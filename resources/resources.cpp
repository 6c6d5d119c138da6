/*
 * Hands out the embedded artwork as views onto data that other translation units define. A toolbar
 * index goes through a table of pointers bounded by the table's own size, while the two icons are
 * returned directly. The views are read at each call, so a call made while static objects are
 * still being initialised may find one not yet set.
 */
#include "resources/resources.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace tamlo::embedded {
extern const std::string_view toolbar_00_stop;
extern const std::string_view toolbar_01_home;
extern const std::string_view toolbar_02_refresh;
extern const std::string_view toolbar_03_forward;
extern const std::string_view toolbar_04_back;
extern const std::string_view toolbar_05_search;
extern const std::string_view toolbar_06_cross;
extern const std::string_view toolbar_07_star;
extern const std::string_view toolbar_08_globe_bolt;
extern const std::string_view toolbar_09_prohibited;
extern const std::string_view toolbar_10_locked;
extern const std::string_view toolbar_11_unlocked;
extern const std::string_view icon_tamlo_web_browser;
extern const std::string_view icon_favoritas;
}  // namespace tamlo::embedded

namespace tamlo::resources {
namespace {

// Pointers, because the embedded views are initialised in other translation units.
const std::array<const std::string_view*, 12> kToolbarImages = {
    &embedded::toolbar_00_stop,       &embedded::toolbar_01_home,
    &embedded::toolbar_02_refresh,    &embedded::toolbar_03_forward,
    &embedded::toolbar_04_back,       &embedded::toolbar_05_search,
    &embedded::toolbar_06_cross,      &embedded::toolbar_07_star,
    &embedded::toolbar_08_globe_bolt, &embedded::toolbar_09_prohibited,
    &embedded::toolbar_10_locked,     &embedded::toolbar_11_unlocked,
};

}  // namespace

std::string_view ToolbarImage(int index) {
  // The sign is tested before the cast below, which would turn -1 into a huge index.
  if (index < 0 || index >= ToolbarImageCount()) return {};
  return *kToolbarImages[static_cast<std::size_t>(index)];
}

// Follows the array's declared size, 12, so raising that size without adding a pointer would let
// ToolbarImage dereference a null one.
int ToolbarImageCount() {
  return static_cast<int>(kToolbarImages.size());
}

std::string_view AppIcon() {
  return embedded::icon_tamlo_web_browser;
}

std::string_view FavouritesIcon() {
  return embedded::icon_favoritas;
}

}  // namespace tamlo::resources
