// Fields: text the document shows as the result of an instruction, such as a named link
// (HYPERLINK "a.html") whose shown text differs from its address. The document keeps the
// instruction as the file gave it, so that a write gives the same field back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace richtext {

struct Field {
  // The field's code, UTF-8, as read: for a link, HYPERLINK "address" with its switches.
  std::string instruction;
  bool operator==(const Field&) const = default;
};

// What a HYPERLINK instruction says.
struct Hyperlink {
  std::string address;   // the first argument, as written (an address or a file name)
  std::string location;  // \l: a place inside it, such as a bookmark
  std::string tooltip;   // \o
  // The address a click opens: the address, then '#' and the location when there is one.
  std::string Target() const;
};

// The link an instruction makes, or nullopt when its first word is not HYPERLINK (any case).
// Arguments are words or quoted text, where \" and \\ stand for " and \.
std::optional<Hyperlink> ParseHyperlink(std::string_view instruction);

}  // namespace richtext
