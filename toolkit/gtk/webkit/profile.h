// The lasting profile: cookies, local storage, IndexedDB, the HTTP cache and HSTS state kept
// between runs in the program's folders under the user's XDG data and cache folders.
#pragma once

#include <webkit2/webkit2.h>

namespace toolkit::webkit {

// A new web context whose website data lives in the lasting profile; when a profile folder
// cannot be made or written, one that keeps everything in memory for this session.
WebKitWebContext* NewContextWithProfile();

}  // namespace toolkit::webkit
