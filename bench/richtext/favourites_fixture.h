// A favourites list as the Add command builds it, at the size of a long-used browser.
#pragma once

#include <cstddef>

#include "richtext/document.h"

// `entries` entries of two paragraphs each: "date: title" (titles in several scripts, so
// that the file holds \'hh and \uN) and the address.
richtext::Document MakeFavourites(std::size_t entries);
