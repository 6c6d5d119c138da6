/*
 * Checks how certificate errors are put to the user and which hosts a strict-transport domain
 * covers. Table rows fill a CertificateFacts with flags, names and dates, and CertificateFaults
 * must turn it into exact sentences in a fixed order for a given host. A separate case leaves the
 * expiry date out. HstsCovers is tested with pairs of domain and host, including near misses that
 * share a suffix but no parent domain.
 */
#include "toolkit/certificate_faults.h"

#include <gtest/gtest.h>

namespace toolkit {
namespace {

// Gives both dates to a row's facts before the row sets its own flags, so the sentences about
// dates have something to quote. The plain function pointer accepts lambdas without captures,
// which is enough since they change only their argument.
CertificateFacts Facts(void (*set)(CertificateFacts&)) {
  CertificateFacts facts;
  facts.validFrom = "2020-01-01 00:00 UTC";
  facts.validUntil = "2020-02-01 00:00 UTC";
  set(facts);
  return facts;
}

TEST(CertificateFaults, NameEachFaultInPlainWords) {
  const struct {
    const char* what;
    CertificateFacts facts;
    // Compared as a whole, so an extra sentence, a missing one or a different order fails the row.
    std::vector<std::string> faults;
  } cases[] = {
      {"self-signed",
       Facts([](CertificateFacts& f) {
         // Two flags but one sentence: the self-signed text takes the place of the one about an
         // unknown issuer.
         f.unknownIssuer = f.selfSigned = true;
         f.names = {"127.0.0.1"};
       }),
       {"The certificate is self-signed: the site vouches for itself, and no authority the "
        "browser trusts vouches for it."}},
      {"unknown issuer",
       Facts([](CertificateFacts& f) { f.unknownIssuer = true; }),
       {"The certificate was issued by an authority the browser does not know or trust."}},
      {"expired",
       Facts([](CertificateFacts& f) { f.expired = true; }),
       {"The certificate has expired (valid until 2020-02-01 00:00 UTC)."}},
      {"not yet valid",
       Facts([](CertificateFacts& f) { f.notYetValid = true; }),
       {"The certificate is not valid yet (valid from 2020-01-01 00:00 UTC)."}},
      {"another name",
       Facts([](CertificateFacts& f) {
         // Two names are both listed and joined with "or"; the host being visited ends the
         // sentence.
         f.badIdentity = true;
         f.names = {"a.test", "b.test"};
       }),
       {"The certificate was issued for another name (a.test or b.test), not for 127.0.0.1."}},
      {"many other names",
       Facts([](CertificateFacts& f) {
         // Of five names the first three are written out and the rest counted: 5 - 3 gives "2
         // more". This keeps the sentence short for certificates with long name lists.
         f.badIdentity = true;
         f.names = {"a.test", "b.test", "c.test", "d.test", "e.test"};
       }),
       {"The certificate was issued for another name (a.test, b.test, c.test and 2 more), not "
        "for 127.0.0.1."}},
      // The fault once said to be "another site's" certificate.
      {"no name at all",
       Facts([](CertificateFacts& f) { f.badIdentity = true; }),
       {"The certificate names no site at all (it has no alternative names), so nothing shows "
        "that it belongs to 127.0.0.1."}},
      {"self-signed, expired and for another name, gravest first",
       Facts([](CertificateFacts& f) {
         // Four flags give three sentences, since selfSigned absorbs unknownIssuer. The order is
         // trust, then name, then date, although the flags are set in another order.
         f.unknownIssuer = f.selfSigned = f.expired = f.badIdentity = true;
         f.names = {"a.test"};
       }),
       {"The certificate is self-signed: the site vouches for itself, and no authority the "
        "browser trusts vouches for it.",
        "The certificate was issued for another name (a.test), not for 127.0.0.1.",
        "The certificate has expired (valid until 2020-02-01 00:00 UTC)."}},
      {"revoked",
       Facts([](CertificateFacts& f) { f.revoked = true; }),
       {"The certificate has been withdrawn by its issuer."}},
      {"no fault the library named",
       Facts([](CertificateFacts&) {}),
       {"The certificate could not be checked: it is not valid."}},
  };
  // The host is the same for all rows, which is why the expected sentences about names mention
  // 127.0.0.1.
  for (const auto& c : cases)
    EXPECT_EQ(CertificateFaults(c.facts, "127.0.0.1"), c.faults) << c.what;
}

TEST(CertificateFaults, AnExpiryWithoutADateStillReadsAsASentence) {
  CertificateFacts facts;
  // Built without Facts, so no date is set; the part in brackets must disappear as a whole instead
  // of reading "(valid until )".
  facts.expired = true;
  EXPECT_EQ(CertificateFaults(facts, "a.test"),
            std::vector<std::string>{"The certificate has expired."});
}

// A host under HSTS is never offered a way past a certificate error.
TEST(HstsCovers, TheDomainAndItsSubdomainsOnly) {
  // A host is covered if it equals the domain or ends with a dot and the domain, ignoring letter
  // case and a final dot on the host. So "EXAMPLE.test." matches and "badexample.test" does not.
  // Cover runs downwards only: a rule for www says nothing about its parent. An empty domain or
  // host matches nothing.
  const struct {
    const char* domain;
    const char* host;
    bool covers;
  } cases[] = {
      {"example.test", "example.test", true},
      {"example.test", "EXAMPLE.test.", true},
      {"example.test", "www.example.test", true},
      {"example.test", "a.b.example.test", true},
      {"example.test", "badexample.test", false},  // a suffix, not a parent domain
      {"example.test", "example.test.evil", false},
      {"www.example.test", "example.test", false},
      {"", "example.test", false},
      {"example.test", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HstsCovers(c.domain, c.host), c.covers) << c.domain << " / " << c.host;
}

}  // namespace
}  // namespace toolkit
