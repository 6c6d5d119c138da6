// A favourite as the list holds it: "<date>: <title>" on one paragraph, its address on the next.
#pragma once

#include <string_view>

#include "toolkit/object.h"

// A favourite as the Add command writes it: "<date>: <title>", CR LF, the address.
toolkit::String FavouriteEntry(std::string_view date, std::string_view title,
                               std::string_view address);
