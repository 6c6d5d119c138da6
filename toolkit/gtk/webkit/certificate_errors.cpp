#include "toolkit/gtk/webkit/certificate_errors.h"

#include <sys/random.h>

#include <stdexcept>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/certificate_faults.h"
#include "toolkit/error_box.h"
#include "toolkit/gtk/webkit/error_page.h"
#include "toolkit/gtk/webkit/failed_loads.h"
#include "toolkit/gtk/webkit/page_frame.h"
#include "toolkit/gtk/webkit/user_navigation.h"

namespace toolkit::webkit {

namespace {

constexpr char kRefusedKey[] = "tamlo-refused-certificate";
constexpr char kAcceptedKey[] = "tamlo-accepted-certificate";
constexpr char kLoadsKey[] = "tamlo-certificate-loads-started";
// The error page's way on is a link to this scheme and a secret of that page only: another
// page cannot accept a certificate by loading an address it guessed.
constexpr char kAcceptScheme[] = "tamlo-accept-certificate:";

std::string TakeText(gchar* text) {
  std::string result = text ? text : "";
  g_free(text);
  return result;
}

std::string RandomSecret() {
  unsigned char bytes[16];
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
    throw std::runtime_error("no random numbers for the certificate page");
  std::string secret;
  for (unsigned char byte : bytes) secret += TakeText(g_strdup_printf("%02x", byte));
  return secret;
}

// The certificate the page in the view refused, until it is accepted or another replaces it.
struct RefusedCertificate {
  GTlsCertificate* certificate;
  std::string host;
  std::string uri;
  std::string secret;
  RefusedCertificate(GTlsCertificate* held, std::string itsHost, std::string itsUri)
      : certificate(G_TLS_CERTIFICATE(g_object_ref(held))),
        host(std::move(itsHost)),
        uri(std::move(itsUri)),
        secret(RandomSecret()) {}
  RefusedCertificate(const RefusedCertificate&) = delete;
  RefusedCertificate& operator=(const RefusedCertificate&) = delete;
  ~RefusedCertificate() { g_object_unref(certificate); }
};

// A certificate just accepted, until the page it was accepted for commits. The acceptance
// goes to the network process apart from the load that follows it, so that load may still
// meet the refusal; it is then made again, a few times at most.
struct AcceptedCertificate {
  GTlsCertificate* certificate;
  std::string host;
  std::string uri;
  int retries = 0;
  AcceptedCertificate(GTlsCertificate* held, std::string itsHost, std::string itsUri)
      : certificate(G_TLS_CERTIFICATE(g_object_ref(held))),
        host(std::move(itsHost)),
        uri(std::move(itsUri)) {}
  AcceptedCertificate(const AcceptedCertificate&) = delete;
  AcceptedCertificate& operator=(const AcceptedCertificate&) = delete;
  ~AcceptedCertificate() { g_object_unref(certificate); }
};

constexpr int kAcceptedRetries = 5;
constexpr guint kAcceptedRetryMs = 200;

std::string DateText(GDateTime* date) {
  if (!date) return "";
  GDateTime* utc = g_date_time_to_utc(date);
  std::string text = TakeText(g_date_time_format(utc, "%Y-%m-%d %H:%M UTC"));
  g_date_time_unref(utc);
  g_date_time_unref(date);
  return text;
}

std::vector<std::string> NamesOf(GTlsCertificate* certificate) {
  std::vector<std::string> names;
  if (GPtrArray* dns = g_tls_certificate_get_dns_names(certificate)) {
    for (guint i = 0; i < dns->len; ++i) {
      gsize size = 0;
      auto* data =
          static_cast<const char*>(g_bytes_get_data(static_cast<GBytes*>(dns->pdata[i]), &size));
      names.emplace_back(data, size);
    }
    g_ptr_array_unref(dns);
  }
  if (GPtrArray* addresses = g_tls_certificate_get_ip_addresses(certificate)) {
    for (guint i = 0; i < addresses->len; ++i)
      names.push_back(TakeText(g_inet_address_to_string(G_INET_ADDRESS(addresses->pdata[i]))));
    g_ptr_array_unref(addresses);
  }
  return names;
}

CertificateFacts FactsOf(GTlsCertificate* certificate, GTlsCertificateFlags errors) {
  CertificateFacts facts;
  facts.unknownIssuer = errors & G_TLS_CERTIFICATE_UNKNOWN_CA;
  facts.badIdentity = errors & G_TLS_CERTIFICATE_BAD_IDENTITY;
  facts.notYetValid = errors & G_TLS_CERTIFICATE_NOT_ACTIVATED;
  facts.expired = errors & G_TLS_CERTIFICATE_EXPIRED;
  facts.revoked = errors & G_TLS_CERTIFICATE_REVOKED;
  facts.insecureAlgorithm = errors & G_TLS_CERTIFICATE_INSECURE;
  facts.otherError = errors & G_TLS_CERTIFICATE_GENERIC_ERROR;
  std::string subject = TakeText(g_tls_certificate_get_subject_name(certificate));
  facts.selfSigned =
      !subject.empty() && subject == TakeText(g_tls_certificate_get_issuer_name(certificate));
  facts.names = NamesOf(certificate);
  facts.validFrom = DateText(g_tls_certificate_get_not_valid_before(certificate));
  facts.validUntil = DateText(g_tls_certificate_get_not_valid_after(certificate));
  return facts;
}

// "AB:CD:...", as certificate viewers show it.
std::string Sha256Fingerprint(GTlsCertificate* certificate) {
  GByteArray* der = nullptr;
  g_object_get(certificate, "certificate", &der, nullptr);
  if (!der) return "";
  std::string hex = TakeText(g_compute_checksum_for_data(G_CHECKSUM_SHA256, der->data, der->len));
  g_byte_array_unref(der);
  std::string fingerprint;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    if (i > 0) fingerprint += ':';
    fingerprint += static_cast<char>(g_ascii_toupper(hex[i]));
    fingerprint += static_cast<char>(g_ascii_toupper(hex[i + 1]));
  }
  return fingerprint;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text.empty() ? "none" : text;
}

std::vector<std::pair<std::string, std::string>> Particulars(GTlsCertificate* certificate,
                                                             const CertificateFacts& facts) {
  return {{"Subject", TakeText(g_tls_certificate_get_subject_name(certificate))},
          {"Issuer", TakeText(g_tls_certificate_get_issuer_name(certificate))},
          {"Issued for", Joined(facts.names)},
          {"Valid from", facts.validFrom},
          {"Valid until", facts.validUntil},
          {"SHA-256 fingerprint", Sha256Fingerprint(certificate)}};
}

std::string HostOf(const char* uri) {
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  std::string host = parsed && g_uri_get_host(parsed) ? g_uri_get_host(parsed) : "";
  if (parsed) g_uri_unref(parsed);
  return host;
}

bool InHstsList(GList* data, const std::string& host) {
  for (GList* item = data; item; item = item->next)
    if (const char* domain =
            webkit_website_data_get_name(static_cast<WebKitWebsiteData*>(item->data));
        domain && HstsCovers(domain, host))
      return true;
  return false;
}

constexpr char kHstsNote[] =
    "This site has told the browser to reach it only over a secure connection (HSTS), so no "
    "way past this error is offered. The fault may be on the network between you and the site.";

// Whether the HSTS cache lets the way past the error be offered, as far as it has answered.
enum class WayOn { Offered, Withheld, NotYetKnown };

ErrorPage CertificatePage(const RefusedCertificate& refused, GTlsCertificateFlags errors,
                          WayOn way) {
  CertificateFacts facts = FactsOf(refused.certificate, errors);
  ErrorPage page{"This site's security certificate cannot be trusted",
                 "The browser could not make sure that this connection goes to " + refused.host +
                     " and that nobody else can read or change what is sent.",
                 refused.uri};
  page.reasons = CertificateFaults(facts, refused.host);
  page.facts = Particulars(refused.certificate, facts);
  if (way == WayOn::Withheld)
    page.note = kHstsNote;
  else if (way == WayOn::Offered)
    page.proceedLink = std::string(kAcceptScheme) + refused.secret;
  return page;
}

// How long the page waits for the HSTS cache before it is shown without the way on: the
// network process may answer late on a busy machine, and a failed load must end in a page.
constexpr guint kHstsAnswerMs = 2000;
// How often a late answer looks whether the page shown without it has loaded.
constexpr guint kShownPageCheckMs = 100;

// What the failure was, while the HSTS cache is asked about its host. The answer and the
// timer each hold it; whichever comes first shows the page.
struct Failure {
  WebKitWebView* view;
  std::unique_ptr<RefusedCertificate> refused;
  GTlsCertificateFlags errors;
  gpointer loadsStarted;
  std::string host;
  std::string secret;
  guint timer = 0;
  int holders = 2;
  bool shownBeforeAnswer = false;
  WayOn way = WayOn::NotYetKnown;
};

void Release(Failure* failure) {
  if (--failure->holders > 0) return;
  g_object_unref(failure->view);
  delete failure;
}

gpointer LoadsStarted(WebKitWebView* view) {
  return g_object_get_data(G_OBJECT(view), kLoadsKey);
}

void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_STARTED)
    g_object_set_data(G_OBJECT(view), kLoadsKey,
                      GUINT_TO_POINTER(GPOINTER_TO_UINT(LoadsStarted(view)) + 1));
  if (event == WEBKIT_LOAD_COMMITTED) g_object_set_data(G_OBJECT(view), kAcceptedKey, nullptr);
}

gboolean RetryAcceptedLoad(gpointer data) {
  auto* view = static_cast<WebKitWebView*>(data);
  if (auto* accepted =
          static_cast<AcceptedCertificate*>(g_object_get_data(G_OBJECT(view), kAcceptedKey)))
    LoadForUser(view, accepted->uri.c_str());
  g_object_unref(view);
  return G_SOURCE_REMOVE;
}

// The load that followed an acceptance met the refusal before the acceptance arrived: the
// acceptance is given again and the load made again a moment later.
bool RetriedAfterAcceptance(WebKitWebView* view, const char* uri, GTlsCertificate* certificate) {
  auto* accepted =
      static_cast<AcceptedCertificate*>(g_object_get_data(G_OBJECT(view), kAcceptedKey));
  if (!accepted || accepted->uri != uri || accepted->retries >= kAcceptedRetries ||
      !g_tls_certificate_is_same(accepted->certificate, certificate))
    return false;
  ++accepted->retries;
  webkit_web_context_allow_tls_certificate_for_host(webkit_web_view_get_context(view),
                                                    accepted->certificate, accepted->host.c_str());
  g_timeout_add(kAcceptedRetryMs, RetryAcceptedLoad, g_object_ref(view));
  return true;
}

// Shows the page unless another navigation started meanwhile (then it is no longer wanted).
bool ShowIfWanted(Failure& failure, WayOn way) {
  WebKitWebView* view = failure.view;
  if (LoadsStarted(view) != failure.loadsStarted) return false;
  bool shown = false;
  Guarded([&] {
    LoadErrorPage(view, CertificatePage(*failure.refused, failure.errors, way));
    g_object_set_data_full(G_OBJECT(view), kRefusedKey, failure.refused.release(),
                           [](gpointer p) { delete static_cast<RefusedCertificate*>(p); });
    // The page's own load is the one that follows.
    failure.loadsStarted = GUINT_TO_POINTER(GPOINTER_TO_UINT(failure.loadsStarted) + 1);
    shown = true;
  });
  return shown;
}

gboolean OnHstsLate(gpointer data) {
  auto* failure = static_cast<Failure*>(data);
  failure->timer = 0;
  failure->shownBeforeAnswer = ShowIfWanted(*failure, WayOn::NotYetKnown);
  Release(failure);
  return G_SOURCE_REMOVE;
}

// The page shown before the answer gets it, once that page has loaded, if the view still
// shows that very page.
gboolean CompleteShownPage(gpointer data) {
  auto* failure = static_cast<Failure*>(data);
  WebKitWebView* view = failure->view;
  auto* refused = static_cast<RefusedCertificate*>(g_object_get_data(G_OBJECT(view), kRefusedKey));
  guint started = GPOINTER_TO_UINT(LoadsStarted(view));
  guint own = GPOINTER_TO_UINT(failure->loadsStarted);
  bool stillShown = refused && refused->secret == failure->secret && started <= own;
  if (stillShown && (started < own || webkit_web_view_is_loading(view))) return G_SOURCE_CONTINUE;
  if (stillShown)
    Guarded([&] { LoadErrorPage(view, CertificatePage(*refused, failure->errors, failure->way)); });
  Release(failure);
  return G_SOURCE_REMOVE;
}

void OnHstsFetched(GObject* manager, GAsyncResult* result, gpointer data) {
  auto* failure = static_cast<Failure*>(data);
  GError* error = nullptr;
  GList* list = webkit_website_data_manager_fetch_finish(WEBKIT_WEBSITE_DATA_MANAGER(manager),
                                                         result, &error);
  // Without an answer the host is taken to be strict: the way on is never offered wrongly.
  bool strict = error || InHstsList(list, failure->host);
  g_clear_error(&error);
  g_list_free_full(list, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
  WayOn way = strict ? WayOn::Withheld : WayOn::Offered;
  if (failure->timer) {
    g_source_remove(failure->timer);
    failure->timer = 0;
    ShowIfWanted(*failure, way);
    Release(failure);
  } else if (failure->shownBeforeAnswer) {
    failure->way = way;
    g_timeout_add(kShownPageCheckMs, CompleteShownPage, failure);
    return;
  }
  Release(failure);
}

gboolean OnTlsFailed(WebKitWebView* view, char* uri, GTlsCertificate* certificate,
                     GTlsCertificateFlags errors, gpointer) {
  if (RetriedAfterAcceptance(view, uri, certificate)) return TRUE;
  g_object_set_data(G_OBJECT(view), kAcceptedKey, nullptr);
  Guarded([&] {
    auto refused = std::make_unique<RefusedCertificate>(certificate, HostOf(uri), uri);
    std::string host = refused->host, secret = refused->secret;
    auto* failure = new Failure{WEBKIT_WEB_VIEW(g_object_ref(view)),
                                std::move(refused),
                                errors,
                                LoadsStarted(view),
                                host,
                                secret};
    failure->timer = g_timeout_add(kHstsAnswerMs, OnHstsLate, failure);
    WebKitWebsiteDataManager* manager =
        webkit_web_context_get_website_data_manager(webkit_web_view_get_context(view));
    webkit_website_data_manager_fetch(manager, WEBKIT_WEBSITE_DATA_HSTS_CACHE, nullptr,
                                      OnHstsFetched, failure);
  });
  return TRUE;
}

// The way on, clicked on the page that refused the certificate, and on no other.
bool IsAcceptance(WebKitWebView* view, WebKitNavigationAction* action,
                  const RefusedCertificate& refused) {
  const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const char* shown = webkit_web_view_get_uri(view);
  return target && shown && std::string(target) == kAcceptScheme + refused.secret &&
         refused.uri == shown && webkit_navigation_action_is_user_gesture(action);
}

gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (!target || !g_str_has_prefix(target, kAcceptScheme)) return FALSE;
  webkit_policy_decision_ignore(decision);
  auto* refused = static_cast<RefusedCertificate*>(g_object_get_data(G_OBJECT(view), kRefusedKey));
  if (!refused || !IsAcceptance(view, action, *refused)) return TRUE;
  webkit_web_context_allow_tls_certificate_for_host(webkit_web_view_get_context(view),
                                                    refused->certificate, refused->host.c_str());
  std::string uri = refused->uri;
  g_object_set_data_full(G_OBJECT(view), kAcceptedKey,
                         new AcceptedCertificate(refused->certificate, refused->host, uri),
                         [](gpointer p) { delete static_cast<AcceptedCertificate*>(p); });
  g_object_set_data(G_OBJECT(view), kRefusedKey, nullptr);
  LoadForUser(view, uri.c_str());
  return TRUE;
}

}  // namespace

void AttachCertificateErrors(PageFrame& frame) {
  g_signal_connect(frame.view, "load-failed-with-tls-errors", G_CALLBACK(OnTlsFailed), nullptr);
  g_signal_connect(frame.view, "decide-policy", G_CALLBACK(OnDecidePolicy), nullptr);
  g_signal_connect(frame.view, "load-changed", G_CALLBACK(OnLoadChanged), nullptr);
}

}  // namespace toolkit::webkit
