// Colours and fonts as layout descriptions give them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace toolkit {

// A colour is either one of the desktop's own colours or an RGB value.
enum class SystemColor { clBtnFace, clActiveBorder, clWindow, clWindowText };

struct TColor {
  std::optional<SystemColor> system;
  std::uint8_t red = 0, green = 0, blue = 0;

  static TColor System(SystemColor c) { return TColor{c}; }
  static TColor Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return TColor{std::nullopt, r, g, b};
  }
  bool operator==(const TColor&) const = default;
};

struct TFont {
  std::string name;
  int height = 0;  // negative: character height in pixels, as layouts write it
  int charset = 0;
  int PixelSize() const { return height < 0 ? -height : height; }
};

}  // namespace toolkit
