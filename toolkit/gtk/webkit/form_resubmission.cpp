/*
 * Holds back a navigation that would resubmit a form until the user answers a question naming the
 * target host. The policy handler claims only such navigations, and the dialog's callback settles
 * the decision it kept.
 */
#include "toolkit/gtk/webkit/form_resubmission.h"

#include "toolkit/gtk/webkit/question_dialog.h"

namespace toolkit::webkit {

namespace {

// A null or unparsable address, or one without a host such as about:blank, gives "the site".
String HostOf(const char* uri) {
  GUri* parsed = uri ? g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr) : nullptr;
  String host = parsed && g_uri_get_host(parsed) ? g_uri_get_host(parsed) : "the site";
  if (parsed) g_uri_unref(parsed);
  return host;
}

Question ResendQuestion(WebKitNavigationAction* action) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  return {"Send Form Again", "Send the form to " + HostOf(uri) + " again?",
          "The page was made from a form you sent. Sending it again repeats whatever it did, "
          "such as a purchase or a message.",
          "Send", "Cancel"};
}

gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  if (webkit_navigation_action_get_navigation_type(action) !=
      WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED)
    return FALSE;
  // Keeps the decision alive past this handler's return; the callback releases it, so it must run
  // exactly once.
  g_object_ref(decision);
  Ask(GTK_WIDGET(view), ResendQuestion(action), [decision](bool send) {
    if (send)
      webkit_policy_decision_use(decision);
    else
      webkit_policy_decision_ignore(decision);
    g_object_unref(decision);
  });
  // Claims the decision, so the navigation waits for the answer; FALSE above leaves it to other
  // handlers.
  return TRUE;
}

}  // namespace

void AttachFormResubmission(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(OnDecidePolicy), nullptr);
}

}  // namespace toolkit::webkit
