// Arbitrary text as a layout description: the parser returns a tree or throws LayoutError,
// and never crashes, hangs or runs out of memory.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "toolkit/layout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    toolkit::LayoutObject root = toolkit::ParseLayout("fuzz", text);
    (void)root;
  } catch (const toolkit::LayoutError&) {
  }
  return 0;
}
