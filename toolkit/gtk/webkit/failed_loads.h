// Loads that fail (connection refused, unknown host, a load the network layer cancelled though
// nobody asked, once making it again has not helped; an address WebKit refuses outright; a
// certificate error, certificate_errors.cpp) show an error page in the view itself: HTML of
// ours naming the address and what went wrong in plain words, with a Try Again link. Being a
// page, its title (the address's host) reaches the caption, the failed address stays in the
// address box, and it is a step of the history like any page.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "toolkit/gtk/webkit/error_page.h"

namespace toolkit::webkit {

struct PageFrame;

void AttachFailedLoads(PageFrame& frame);

// Loads `page` into `view` as the page at its address.
void LoadErrorPage(WebKitWebView* view, const ErrorPage& page);

// The HTML of that page, with every text of `page` escaped.
std::string ErrorPageHtml(const ErrorPage& page);

}  // namespace toolkit::webkit
