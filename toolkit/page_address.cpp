/*
 * Cuts an address at the host's two ends, which start as the authority's edges and move inward
 * past a user name and port; the three pieces joined give the address back.
 */
#include "toolkit/page_address.h"

namespace toolkit {

namespace {

bool StartsWith(const String& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

bool IsSecureScheme(const String& uri) {
  return StartsWith(uri, "https:") || StartsWith(uri, "file:") || uri == "about:blank";
}

}  // namespace

AddressParts SplitAddress(const String& uri) {
  AddressParts parts;
  parts.secureScheme = IsSecureScheme(uri);
  std::size_t slashes = uri.find("://");
  if (slashes == String::npos) {
    parts.before = uri;
    return parts;
  }
  std::size_t hostStart = slashes + 3;
  std::size_t authorityEnd = uri.find_first_of("/?#", hostStart);
  if (authorityEnd == String::npos) authorityEnd = uri.size();
  // A user name before the host ("http://bank.example@other.example/") is not the site.
  std::size_t at = uri.rfind('@', authorityEnd - 1);
  if (at != String::npos && at >= hostStart) hostStart = at + 1;
  std::size_t hostEnd = authorityEnd;
  if (uri.compare(hostStart, 1, "[") == 0) {  // an IPv6 address, with colons of its own
    std::size_t bracket = uri.find(']', hostStart);
    if (bracket != String::npos && bracket < authorityEnd) hostEnd = bracket + 1;
  } else {
    std::size_t colon = uri.find(':', hostStart);
    if (colon != String::npos && colon < authorityEnd) hostEnd = colon;
  }
  parts.before = uri.substr(0, hostStart);
  parts.host = uri.substr(hostStart, hostEnd - hostStart);
  parts.after = uri.substr(hostEnd);
  return parts;
}

}  // namespace toolkit
