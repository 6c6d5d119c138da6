/*
 * Builds the site text from an origin's scheme, host and port; the address and view variants both
 * end in SiteOfOrigin, so they share its wording and fallback.
 */
#include "toolkit/gtk/webkit/site.h"

namespace toolkit::webkit {

namespace {

// The origin leaves out a scheme's own port; the dialogs name it all the same.
int DefaultPort(const String& scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  // Zero means no known port, and the caller then leaves the port out.
  return 0;
}

}  // namespace

String SiteOfOrigin(WebKitSecurityOrigin* origin) {
  const char* scheme = webkit_security_origin_get_protocol(origin);
  const char* host = webkit_security_origin_get_host(origin);
  if (!scheme || !host) return "an unknown site";
  int port = webkit_security_origin_get_port(origin);
  if (port == 0) port = DefaultPort(scheme);
  String site = String(scheme) + "://" + host;
  return port > 0 ? site + ":" + std::to_string(port) : site;
}

String SiteOfUri(const char* uri) {
  if (!uri) return "an unknown site";
  WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(uri);
  String site = SiteOfOrigin(origin);
  webkit_security_origin_unref(origin);
  return site;
}

// A view that has no address yet yields "an unknown site".
String SiteOfView(WebKitWebView* view) {
  return SiteOfUri(webkit_web_view_get_uri(view));
}

}  // namespace toolkit::webkit
