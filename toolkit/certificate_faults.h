// What is wrong with a site's security certificate, in plain words, without GTK: the error
// page of a load that failed on the certificate shows one sentence per fault.
#pragma once

#include <string>
#include <vector>

namespace toolkit {

struct CertificateFacts {
  // What the TLS library found wrong.
  bool unknownIssuer = false;
  bool badIdentity = false;
  bool notYetValid = false;
  bool expired = false;
  bool revoked = false;
  bool insecureAlgorithm = false;
  bool otherError = false;
  // What the certificate itself says.
  bool selfSigned = false;            // its issuer is its subject
  std::vector<std::string> names;     // the DNS names and addresses it is issued for
  std::string validFrom, validUntil;  // as shown to the user
};

// One sentence for each fault, the gravest first; `host` is the host the page was asked of.
// A certificate without names (no subject alternative names) is said to name no site, not
// to belong to another one.
std::vector<std::string> CertificateFaults(const CertificateFacts& facts, const std::string& host);

// Whether an entry of the HSTS cache for `domain` covers `host`: the domain itself or one of
// its subdomains (the cache does not say whether the entry includes them: it is taken to).
// Names compare without regard to case and to a final dot.
bool HstsCovers(const std::string& domain, const std::string& host);

}  // namespace toolkit
