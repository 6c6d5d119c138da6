/*
 * Keeps a short record on each attached view of where it navigated and whether the user asked for
 * it. The record hangs on the view as object data, is filled by the decide-policy handler and is
 * deleted with the view. LoadForUser and StopForUser leave their mark before they call WebKit; the
 * signal handlers use up or clear that mark when the navigation or the next load comes. On a view
 * that was never attached, the queries answer as if nothing had been recorded.
 */
#include "toolkit/gtk/webkit/user_navigation.h"

#include <deque>
#include <utility>

namespace toolkit::webkit {

namespace {

constexpr const char* kNavigationsKey = "tamlo-navigations";
// Bounds the record of a long-lived view: the 65th navigation pushes out the oldest, which then
// counts as never made.
constexpr std::size_t kNavigationsKept = 64;

struct Navigation {
  String uri;
  bool gesture;
  bool repeatable;  // made again by loading its address: no form's, no other POST's
};

// The view's recent navigations; the newest first.
struct Navigations {
  std::deque<Navigation> byUri;
  int userLoads = 0;           // loads asked for by LoadForUser whose navigation is still to come
  bool stopRequested = false;  // StopForUser, until the next load starts
};

Navigations* NavigationsOf(WebKitWebView* view) {
  return view ? static_cast<Navigations*>(g_object_get_data(G_OBJECT(view), kNavigationsKey))
              : nullptr;
}

// The form types are ruled out apart from the method, since a form sent with GET would pass that
// test. A missing method counts as GET.
bool IsRepeatable(WebKitNavigationAction* action, WebKitURIRequest* request) {
  WebKitNavigationType type = webkit_navigation_action_get_navigation_type(action);
  const char* method = webkit_uri_request_get_http_method(request);
  return type != WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED &&
         type != WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED &&
         (!method || g_ascii_strcasecmp(method, "GET") == 0);
}

gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer) {
  // A response decision is not a navigation decision and has no action to read, so the cast below
  // must not see one.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  Navigations* navigations = NavigationsOf(view);
  bool gesture = webkit_navigation_action_is_user_gesture(action);
  // The program's own loads come as "other" navigations without a gesture.
  if (navigations->userLoads > 0 && !webkit_navigation_action_is_redirect(action) &&
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_OTHER) {
    --navigations->userLoads;
    gesture = true;
  }
  auto& byUri = navigations->byUri;
  // A server's redirect carries on the navigation before it, with its gesture.
  if (webkit_navigation_action_is_redirect(action) && !byUri.empty())
    gesture = gesture || byUri.front().gesture;
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  byUri.push_front({webkit_uri_request_get_uri(request), gesture, IsRepeatable(action, request)});
  if (byUri.size() > kNavigationsKept) byUri.pop_back();
  // The handler only watches: FALSE leaves the decision to other handlers and WebKit's default.
  return FALSE;
}

void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  // Cleared at the next start rather than when the stopped load ends, so whoever handles that
  // failure still finds the flag set.
  if (event == WEBKIT_LOAD_STARTED) NavigationsOf(view)->stopRequested = false;
}

void DeleteNavigations(gpointer data) {
  delete static_cast<Navigations*>(data);
}

}  // namespace

void AttachUserNavigation(WebKitWebView* view) {
  g_object_set_data_full(G_OBJECT(view), kNavigationsKey, new Navigations, DeleteNavigations);
  g_signal_connect(view, "decide-policy", G_CALLBACK(OnDecidePolicy), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), nullptr);
}

void LoadForUser(WebKitWebView* view, const char* uri) {
  if (Navigations* navigations = NavigationsOf(view)) ++navigations->userLoads;
  webkit_web_view_load_uri(view, uri);
}

void StopForUser(WebKitWebView* view) {
  // Set before the call, so that a failure reported from within it already finds the flag.
  if (Navigations* navigations = NavigationsOf(view)) navigations->stopRequested = true;
  webkit_web_view_stop_loading(view);
}

std::optional<bool> NavigationHadGesture(WebKitWebView* view, const String& uri) {
  Navigations* navigations = NavigationsOf(view);
  if (!navigations) return std::nullopt;
  for (const Navigation& navigation : navigations->byUri)
    if (navigation.uri == uri) return navigation.gesture;
  return std::nullopt;
}

bool RepeatNavigation(WebKitWebView* view, const String& uri) {
  Navigations* navigations = NavigationsOf(view);
  if (!navigations) return false;
  for (const Navigation& navigation : navigations->byUri) {
    if (navigation.uri != uri) continue;
    // The newest entry for the address decides alone: a POST made after a GET to the same address
    // refuses the repeat.
    if (!navigation.repeatable) return false;
    // Going through LoadForUser marks the new navigation too, so it is recorded with a gesture and
    // can be repeated the same way.
    if (navigation.gesture)
      LoadForUser(view, uri.c_str());
    else
      webkit_web_view_load_uri(view, uri.c_str());
    return true;
  }
  return false;
}

bool StopRequested(WebKitWebView* view) {
  Navigations* navigations = NavigationsOf(view);
  return navigations && navigations->stopRequested;
}

}  // namespace toolkit::webkit
