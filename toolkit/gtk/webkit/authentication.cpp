/*
 * Answers a site's or proxy's request for credentials with a login dialog. Each request gets a
 * Login, which is passed to all the dialog's handlers and holds a reference to the request. A
 * response, the dialog's destruction or the request's cancelling ends it: Finish answers at most
 * once, guarded by `answered`, and OnDestroy alone frees the Login, so the other paths end by
 * destroying the dialog. User names are remembered here by site and realm; passwords are not.
 */
#include "toolkit/gtk/webkit/authentication.h"

#include <map>

#include "toolkit/gtk/webkit/question_dialog.h"
#include "toolkit/gtk/webkit/site.h"
#include "toolkit/object.h"

namespace toolkit::webkit {

namespace {

// One open login dialog and the request it answers.
struct Login {
  WebKitAuthenticationRequest* request;
  String place;  // the site and realm, for the user name typed there last
  GtkWidget* dialog = nullptr;
  GtkEntry* user = nullptr;
  GtkEntry* password = nullptr;
  bool answered = false;
};

// The user name last typed for a site and realm in this run: asked again after a refused
// password, the user retypes only the password.
std::map<String, String>& LastUserNames() {
  static std::map<String, String> names;
  return names;
}

String ProposedUserName(WebKitAuthenticationRequest* request, const String& place) {
  WebKitCredential* proposed = webkit_authentication_request_get_proposed_credential(request);
  String name = proposed && webkit_credential_get_username(proposed)
                    ? webkit_credential_get_username(proposed)
                    : "";
  if (proposed) webkit_credential_free(proposed);
  // For a place not seen before, the lookup adds an empty name, which leaves the field blank.
  if (name.empty()) name = LastUserNames()[place];
  return name;
}

// Over plain http the password crosses the network as it was typed; the user should know
// before typing it.
bool SentUnencrypted(WebKitAuthenticationRequest* request) {
  if (webkit_authentication_request_is_for_proxy(request)) return false;
  WebKitSecurityOrigin* origin = webkit_authentication_request_get_security_origin(request);
  const char* scheme = webkit_security_origin_get_protocol(origin);
  // A missing scheme counts as unencrypted.
  bool plain = !scheme || g_ascii_strcasecmp(scheme, "https") != 0;
  webkit_security_origin_unref(origin);
  return plain;
}

// Names who is asking: a proxy by host and port, as in "The proxy example:8080", otherwise the
// site of the request's origin.
String Asker(WebKitAuthenticationRequest* request) {
  if (webkit_authentication_request_is_for_proxy(request))
    return "The proxy " + String(webkit_authentication_request_get_host(request)) + ":" +
           std::to_string(webkit_authentication_request_get_port(request));
  WebKitSecurityOrigin* origin = webkit_authentication_request_get_security_origin(request);
  String site = SiteOfOrigin(origin);
  webkit_security_origin_unref(origin);
  return site;
}

GtkEntry* AddField(GtkGrid* grid, int row, const char* caption, const char* name,
                   const char* text) {
  GtkWidget* label = gtk_label_new_with_mnemonic(caption);
  gtk_label_set_xalign(GTK_LABEL(label), 1);
  GtkWidget* entry = gtk_entry_new();
  gtk_entry_set_text(GTK_ENTRY(entry), text ? text : "");
  // Enter in either field then presses the default button, Log In.
  gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
  gtk_widget_set_hexpand(entry, TRUE);
  gtk_label_set_mnemonic_widget(GTK_LABEL(label), entry);
  atk_object_set_name(gtk_widget_get_accessible(entry), name);
  gtk_grid_attach(grid, label, 0, row, 1, 1);
  gtk_grid_attach(grid, entry, 1, row, 1, 1);
  return GTK_ENTRY(entry);
}

void AddText(GtkGrid* grid, int row, const String& text) {
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_grid_attach(grid, label, 0, row, 2, 1);
}

// Without credentials the engine goes on with the server's own answer (its 401 page), which
// is what Cancel shows.
void Finish(Login* login, bool logIn) {
  // Destroying the dialog after an answer leads here again through OnDestroy; the request must not
  // be answered twice.
  if (login->answered) return;
  login->answered = true;
  // Remembered before the server has judged it, so that it is there when a refused password brings
  // the dialog back. Cancel leaves the remembered name alone.
  if (logIn) LastUserNames()[login->place] = gtk_entry_get_text(login->user);
  WebKitCredential* credential =
      logIn ? webkit_credential_new(gtk_entry_get_text(login->user),
                                    gtk_entry_get_text(login->password),
                                    WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION)
            : nullptr;
  webkit_authentication_request_authenticate(login->request, credential);
  if (credential) webkit_credential_free(credential);
}

// Each response but Log In counts as Cancel, closing the window included. The destroy call runs
// OnDestroy, so the Login is gone afterwards.
void OnResponse(GtkDialog* dialog, int response, gpointer data) {
  Finish(static_cast<Login*>(data), response == GTK_RESPONSE_OK);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// The page went away, or another answer came first: the dialog has nothing left to answer.
void OnCancelled(WebKitAuthenticationRequest*, gpointer data) {
  auto* login = static_cast<Login*>(data);
  // Set before the dialog is destroyed, or Finish would answer a request that is already over.
  login->answered = true;
  gtk_widget_destroy(login->dialog);
}

void OnDestroy(GtkWidget*, gpointer data) {
  auto* login = static_cast<Login*>(data);
  // Answers as Cancel when the dialog goes without a response, for instance along with its parent
  // window.
  Finish(login, false);
  // The request may outlive the Login, so its handler goes first: a later "cancelled" would
  // otherwise reach freed memory.
  g_signal_handlers_disconnect_by_data(login->request, login);
  g_object_unref(login->request);
  delete login;
}

GtkWidget* NewLoginDialog(WebKitWebView* view, Login* login) {
  auto* request = login->request;
  GtkWidget* dialog = gtk_dialog_new_with_buttons(
      "Authentication Required", WindowOf(GTK_WIDGET(view)), GTK_DIALOG_DESTROY_WITH_PARENT,
      "_Cancel", GTK_RESPONSE_CANCEL, "_Log In", GTK_RESPONSE_OK, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  GtkWidget* grid = gtk_grid_new();
  g_object_set(grid, "margin", 12, "row-spacing", 8, "column-spacing", 8, nullptr);
  String headline = Asker(request) + " asks for a user name and password.";
  String realm =
      "Realm: \u201C" + String(webkit_authentication_request_get_realm(request)) + "\u201D";
  AddText(GTK_GRID(grid), 0, headline);
  AddText(GTK_GRID(grid), 1, realm);
  // Rows are given by number, so the notices appear below the fields in rows 2 and 3 although they
  // are added first.
  if (webkit_authentication_request_is_retry(request))
    AddText(GTK_GRID(grid), 4, "The server refused that user name and password.");
  if (SentUnencrypted(request))
    AddText(GTK_GRID(grid), 5,
            "This page is not secure (not HTTPS): the password will be sent unencrypted.");
  // Must be set before the user field is made, as ProposedUserName looks the name up by it. With
  // the realm in it, two realms of one site keep separate names.
  login->place = headline + realm;
  login->user = AddField(GTK_GRID(grid), 2, "_User name", "User name",
                         ProposedUserName(request, login->place).c_str());
  login->password = AddField(GTK_GRID(grid), 3, "_Password", "Password", "");
  gtk_entry_set_visibility(login->password, FALSE);
  gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), grid);
  gtk_widget_show_all(grid);
  return dialog;
}

gboolean OnAuthenticate(WebKitWebView* view, WebKitAuthenticationRequest* request, gpointer) {
  // The reference keeps the request alive after this handler returns, until the user has answered;
  // OnDestroy releases it.
  auto* login = new Login{WEBKIT_AUTHENTICATION_REQUEST(g_object_ref(request))};
  login->dialog = NewLoginDialog(view, login);
  g_signal_connect(login->dialog, "response", G_CALLBACK(OnResponse), login);
  g_signal_connect(login->dialog, "destroy", G_CALLBACK(OnDestroy), login);
  g_signal_connect(request, "cancelled", G_CALLBACK(OnCancelled), login);
  gtk_window_present(GTK_WINDOW(login->dialog));
  // TRUE tells WebKit that the request is handled here, so it does not show its own login dialog.
  return TRUE;
}

}  // namespace

void AttachAuthentication(WebKitWebView* view) {
  g_signal_connect(view, "authenticate", G_CALLBACK(OnAuthenticate), nullptr);
}

}  // namespace toolkit::webkit
