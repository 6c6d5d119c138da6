/*
 * Puts the facts found about a certificate into sentences for the user, and decides whether a
 * stored HSTS entry applies to a host. CertificateFaults tests the facts one by one in a fixed
 * order, leaving the sentences that depend on the issuer, names or dates to small helpers.
 * HstsCovers stands apart from it and compares names only after Canonical has brought both to one
 * form. Nothing is kept between calls.
 */
#include "toolkit/certificate_faults.h"

namespace toolkit {

namespace {

constexpr std::size_t kNamesShown = 3;

// "a.test", "a.test or b.test", "a.test, b.test or c.test", then "and N more".
std::string NameList(const std::vector<std::string>& names) {
  std::size_t shown = names.size() < kNamesShown ? names.size() : kNamesShown;
  std::string list;
  for (std::size_t i = 0; i < shown; ++i) {
    // " or " comes only before the last name of a complete list. With four names, three are joined
    // by commas and " and 1 more" follows.
    if (i > 0) list += i + 1 == shown && shown == names.size() ? " or " : ", ";
    list += names[i];
  }
  if (names.size() > shown) list += " and " + std::to_string(names.size() - shown) + " more";
  return list;
}

std::string IssuerFault(const CertificateFacts& facts) {
  if (facts.selfSigned)
    return "The certificate is self-signed: the site vouches for itself, and no authority the "
           "browser trusts vouches for it.";
  return "The certificate was issued by an authority the browser does not know or trust.";
}

std::string IdentityFault(const CertificateFacts& facts, const std::string& host) {
  // Handled apart because NameList gives an empty text for no names, which would leave empty
  // brackets in the sentence below.
  if (facts.names.empty())
    return "The certificate names no site at all (it has no alternative names), so nothing "
           "shows that it belongs to " +
           host + ".";
  return "The certificate was issued for another name (" + NameList(facts.names) + "), not for " +
         host + ".";
}

// The sentence comes without its full stop, which is added here after the bracketed date, or
// directly when the date is empty.
std::string Dated(const std::string& sentence, const char* label, const std::string& date) {
  return date.empty() ? sentence + "." : sentence + " (" + label + " " + date + ").";
}

}  // namespace

std::vector<std::string> CertificateFaults(const CertificateFacts& facts, const std::string& host) {
  std::vector<std::string> faults;
  if (facts.revoked) faults.push_back("The certificate has been withdrawn by its issuer.");
  if (facts.unknownIssuer) faults.push_back(IssuerFault(facts));
  if (facts.badIdentity) faults.push_back(IdentityFault(facts, host));
  if (facts.expired)
    faults.push_back(Dated("The certificate has expired", "valid until", facts.validUntil));
  if (facts.notYetValid)
    faults.push_back(Dated("The certificate is not valid yet", "valid from", facts.validFrom));
  if (facts.insecureAlgorithm)
    faults.push_back("The certificate is signed with a method that is no longer safe.");
  // Guarantees at least one sentence, even when no fact is set.
  if (faults.empty() || facts.otherError)
    faults.push_back("The certificate could not be checked: it is not valid.");
  return faults;
}

namespace {

// Lowers ASCII letters only, whatever the locale, and drops one final dot: "Example.ORG." becomes
// "example.org".
std::string Canonical(const std::string& name) {
  std::string lower;
  for (char c : name) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  if (!lower.empty() && lower.back() == '.') lower.pop_back();
  return lower;
}

}  // namespace

bool HstsCovers(const std::string& domain, const std::string& host) {
  std::string entry = Canonical(domain), name = Canonical(host);
  if (entry.empty() || name.empty()) return false;
  if (name == entry) return true;
  return name.size() > entry.size() + 1 && name.ends_with(entry) &&
         name[name.size() - entry.size() - 1] == '.';
}

}  // namespace toolkit
