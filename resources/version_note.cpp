// Carries the version strings in the executable as an ELF note, so that `readelf -n` and
// `strings` show them without running the program. The note's description is a run of
// "Key=Value" strings, each ending in a zero byte.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "resources/version.h"

namespace tamlo::resources::note {

inline constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kFields = {{
    {"ProductName", kProductName},
    {"FileVersion", kFileVersion},
    {"ProductVersion", kProductVersion},
    {"InternalName", kInternalName},
    {"FileDescription", kFileDescription},
}};

inline constexpr std::string_view kOwner = "Tamlo";
inline constexpr std::uint32_t kType = 1;

constexpr std::size_t PaddedTo4(std::size_t n) {
  return (n + 3) / 4 * 4;
}

constexpr std::size_t DescriptionSize() {
  std::size_t size = 0;
  for (const auto& [key, value] : kFields) size += key.size() + 1 + value.size() + 1;
  return size;
}

// The layout of one ELF note: three 32-bit words, then owner and description, each padded to
// four bytes.
struct VersionNote {
  std::uint32_t owner_size;
  std::uint32_t description_size;
  std::uint32_t type;
  std::array<char, PaddedTo4(kOwner.size() + 1)> owner;
  std::array<char, PaddedTo4(DescriptionSize())> description;
};

constexpr VersionNote MakeVersionNote() {
  VersionNote result{static_cast<std::uint32_t>(kOwner.size() + 1),
                     static_cast<std::uint32_t>(DescriptionSize()),
                     kType,
                     {},
                     {}};
  std::size_t at = 0;
  for (char c : kOwner) result.owner[at++] = c;
  at = 0;
  auto append = [&](std::string_view text) {
    for (char c : text) result.description[at++] = c;
  };
  for (const auto& [key, value] : kFields) {
    append(key);
    append("=");
    append(value);
    result.description[at++] = '\0';
  }
  return result;
}

}  // namespace tamlo::resources::note

// Referenced by name from the library's link options, which keeps this object in every
// executable that links the resources.
extern "C" [[gnu::section(".note.tamlo.version"), gnu::used,
             gnu::aligned(4)]] const tamlo::resources::note::VersionNote tamlo_version_note =
    tamlo::resources::note::MakeVersionNote();
