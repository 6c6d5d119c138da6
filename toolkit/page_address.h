// How a window that a page opened shows its address: the host set apart from the rest, and
// whether the address is one of a secure page. Plain C++: no toolkit or engine library.
#pragma once

#include "toolkit/object.h"

namespace toolkit {

struct AddressParts {
  String before;  // the scheme and any user name ("http://", "https://user@")
  String host;    // the host alone, the part that says which site this is
  String after;   // the port, path, query and fragment
  // Served over a secure connection (https), or local (file:, about:, data: never are).
  bool secureScheme = false;

  bool operator==(const AddressParts&) const = default;
};

// An address without a host (about:blank, data:...) is all `before`.
AddressParts SplitAddress(const String& uri);

}  // namespace toolkit
