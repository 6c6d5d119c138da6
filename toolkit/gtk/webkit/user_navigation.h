// What the user asked of a view's navigations, which the engine does not tell by itself: a
// load the user gave (typed, chosen from the favourites) is the user's gesture although the
// engine reports none, and a load the user stopped is no failure. Downloads ask the first,
// failed loads the second.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>

#include "toolkit/object.h"

namespace toolkit::webkit {

// Follows the view's navigations and whether a user gesture started each.
void AttachUserNavigation(WebKitWebView* view);

// Loads the address the user gave: a download it leads to is the user's.
void LoadForUser(WebKitWebView* view, const char* uri);

// Stops the view's load for the user: the cancelled load it causes is not an error to show.
void StopForUser(WebKitWebView* view);

// Whether a user gesture started the view's recent navigation to `uri`; nothing when the view
// made no such navigation (a download the browser itself started).
std::optional<bool> NavigationHadGesture(WebKitWebView* view, const String& uri);

// Makes the view's recent navigation to `uri` again, with the gesture it had; false, and
// nothing done, when the view made none or it cannot be made again by its address alone (a
// form's, another POST's).
bool RepeatNavigation(WebKitWebView* view, const String& uri);

// The user stopped the view's current load (until the next load starts).
bool StopRequested(WebKitWebView* view);

}  // namespace toolkit::webkit
