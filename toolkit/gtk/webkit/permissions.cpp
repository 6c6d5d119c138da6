/*
 * Turns a page's permission request into an answer that is remembered. OnPermissionRequest makes a
 * key from the view's site and the kind KindOf finds, and looks it up in Answers. With no answer
 * yet, the request joins the list in Waiting, and the first one there brings up the question. The
 * dialog's callback, AnswerAll, records the choice and settles the whole list. Both maps are
 * shared by all views, so an answer given in one window serves the others.
 */
#include "toolkit/gtk/webkit/permissions.h"

#include <map>
#include <vector>

#include "toolkit/gtk/webkit/question_dialog.h"
#include "toolkit/gtk/webkit/site.h"

namespace toolkit::webkit {

namespace {

struct Kind {
  String key;    // what the answer is kept under, with the site
  String wants;  // "wants to <wants>"
};

Kind UserMediaKind(WebKitUserMediaPermissionRequest* request) {
  bool audio = webkit_user_media_permission_is_for_audio_device(request);
  bool video = webkit_user_media_permission_is_for_video_device(request);
  // Checked first, so a screen request keeps its own key whatever the audio and video flags say.
  if (webkit_user_media_permission_is_for_display_device(request))
    return {"screen", "share your screen"};
  // Each combination has its own key: after separate answers for the camera and the microphone, a
  // request for both still asks.
  if (audio && video) return {"camera+microphone", "use your camera and microphone"};
  return video ? Kind{"camera", "use your camera"} : Kind{"microphone", "use your microphone"};
}

Kind WebsiteDataKind(WebKitWebsiteDataAccessPermissionRequest* request) {
  String requesting = webkit_website_data_access_permission_request_get_requesting_domain(request);
  String current = webkit_website_data_access_permission_request_get_current_domain(request);
  // Only the requesting domain goes into the key; the current one appears just in the question's
  // text.
  return {"website-data:" + requesting,
          "let " + requesting + " use its cookies and data while you are on " + current};
}

Kind KindOf(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return {"location", "know your location"};
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request))
    return {"notifications", "show notifications"};
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request))
    return UserMediaKind(WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request));
  if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return {"clipboard", "read your clipboard"};
  if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request))
    return {"device-info", "see which cameras and microphones you have"};
  if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request))
    return {"pointer-lock", "hide and capture the mouse pointer"};
  if (WEBKIT_IS_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request)) {
    String name = webkit_media_key_system_permission_get_name(
        WEBKIT_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request));
    return {"media-keys:" + name, "play protected content (" + name + ")"};
  }
  if (WEBKIT_IS_INSTALL_MISSING_MEDIA_PLUGINS_PERMISSION_REQUEST(request)) {
    String what = webkit_install_missing_media_plugins_permission_request_get_description(
        WEBKIT_INSTALL_MISSING_MEDIA_PLUGINS_PERMISSION_REQUEST(request));
    return {"media-plugins:" + what, "install media plug-ins (" + what + ")"};
  }
  if (WEBKIT_IS_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request))
    return WebsiteDataKind(WEBKIT_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request));
  // A kind not listed above is still asked about, with its GObject type name as the key, so unlike
  // types get separate answers.
  String type = G_OBJECT_TYPE_NAME(request);
  return {type, "use a feature of the browser (" + type + ")"};
}

// Answers given in this run, and requests waiting for the question already on screen, by
// site and kind.
std::map<String, bool>& Answers() {
  static std::map<String, bool> answers;
  return answers;
}

std::map<String, std::vector<WebKitPermissionRequest*>>& Waiting() {
  static std::map<String, std::vector<WebKitPermissionRequest*>> waiting;
  return waiting;
}

void Answer(WebKitPermissionRequest* request, bool allow) {
  if (allow)
    webkit_permission_request_allow(request);
  else
    webkit_permission_request_deny(request);
}

void AnswerAll(const String& key, bool allow) {
  // The answer is recorded, and the list taken out of the map, before any request is answered: one
  // arriving for this key meanwhile finds the answer and cannot alter the vector being walked.
  Answers()[key] = allow;
  auto waiting = std::move(Waiting()[key]);
  Waiting().erase(key);
  for (WebKitPermissionRequest* request : waiting) {
    Answer(request, allow);
    g_object_unref(request);
  }
}

gboolean OnPermissionRequest(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  String site = SiteOfView(view);
  Kind kind = KindOf(request);
  String key = site + "\n" + kind.key;
  if (auto known = Answers().find(key); known != Answers().end()) {
    Answer(request, known->second);
    return TRUE;
  }
  auto& waiting = Waiting()[key];
  // The added reference keeps the request alive after this handler returns; AnswerAll drops it
  // once the request is answered.
  waiting.push_back(WEBKIT_PERMISSION_REQUEST(g_object_ref(request)));
  if (waiting.size() > 1) return TRUE;  // the question is already on screen
  Question question{"Permission", site + " wants to " + kind.wants + ".",
                    "Your answer holds for this site until the browser is closed.", "Allow",
                    "Deny"};
  // The key is captured by value because the callback can run after this function has returned.
  // AnswerAll erases the map entry, so `waiting` must not be used from here on.
  Ask(GTK_WIDGET(view), question, [key](bool allow) { AnswerAll(key, allow); });
  return TRUE;
}

}  // namespace

void AttachPermissions(WebKitWebView* view) {
  g_signal_connect(view, "permission-request", G_CALLBACK(OnPermissionRequest), nullptr);
}

}  // namespace toolkit::webkit
