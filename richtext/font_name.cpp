/*
 * Builds and frees the block behind a font name, which copies share by counting references; the
 * last release calls Free. The default's static block has counted false, so it never gets there.
 */
#include "richtext/font_name.h"

#include <cstring>
#include <limits>
#include <new>
#include <ostream>
#include <stdexcept>

namespace richtext {

constinit FontName::Rep FontName::kDefaultRep{1, static_cast<std::uint32_t>(kDefault.size()),
                                              kDefault.data(), false};

FontName::FontName(std::string_view name) : rep_(&kDefaultRep) {
  if (name == kDefault) return;  // most formats use the list's own font: shared, not copied
  if (name.size() >= std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("font name too long");
  }
  // One block holds header, characters and NUL: sizeof(Rep) + 6 bytes for "Arial".
  void* memory = ::operator new(sizeof(Rep) + name.size() + 1);
  char* text = static_cast<char*>(memory) + sizeof(Rep);
  std::memcpy(text, name.data(), name.size());
  text[name.size()] = '\0';
  rep_ = new (memory) Rep{1, static_cast<std::uint32_t>(name.size()), text, true};
}

void FontName::Free(Rep* rep) noexcept {
  // Placement new built the Rep, so its destructor is called by hand.
  rep->~Rep();
  ::operator delete(rep);
}

std::ostream& operator<<(std::ostream& out, const FontName& name) {
  return out << name.view();
}

}  // namespace richtext
