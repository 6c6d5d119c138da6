/*
 * Builds a favourite's two paragraphs in one string, reserving four extra bytes for the colon,
 * blank and CR LF.
 */
#include "favourites/favourite_entry.h"

toolkit::String FavouriteEntry(std::string_view date, std::string_view title,
                               std::string_view address) {
  toolkit::String entry;
  entry.reserve(date.size() + title.size() + address.size() + 4);
  entry.append(date).append(": ").append(title).append("\r\n").append(address);
  return entry;
}
