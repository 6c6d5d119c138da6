// The small tests every part of the program makes on typed or stored addresses: what is a
// blank, and where a scheme ends. Plain C++: no toolkit or engine library.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace toolkit {

// Blanks and control characters (codes below 33): what is trimmed from a typed address and
// what may not stand in a host.
inline bool IsBlankChar(char c) {
  return static_cast<unsigned char>(c) < 33;
}

// True for text that is empty or holds only blanks and control characters.
inline bool IsBlankText(std::string_view text) {
  return std::all_of(text.begin(), text.end(), IsBlankChar);
}

// The scheme of an address, the text before its first colon when that is a scheme
// ([A-Za-z][A-Za-z0-9+.-]*: "http", "file", "about"); empty when there is none
// ("example.com", ":x", "1a:b", "a b:c").
inline std::string_view SchemeOf(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  const std::string_view scheme = text.substr(0, colon);
  auto isSchemeChar = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '.' || c == '-';
  };
  if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return {};
  return std::all_of(scheme.begin(), scheme.end(), isSchemeChar) ? scheme : std::string_view();
}

// The file: address of an absolute path: each byte that may not stand in an address's path
// (anything but letters, digits and "!$&'()*+,-./:=@_~") as %XX.
inline std::string FileAddress(std::string_view absolutePath) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  static constexpr std::string_view kAsTheyAre = "!$&'()*+,-./:=@_~";
  std::string address = "file://";
  for (const unsigned char c : absolutePath) {
    if (c < 0x80 &&
        (std::isalnum(c) || kAsTheyAre.find(static_cast<char>(c)) != std::string_view::npos)) {
      address += static_cast<char>(c);
    } else {
      address += '%';
      address += kHex[c >> 4];
      address += kHex[c & 15];
    }
  }
  return address;
}

}  // namespace toolkit
