// A load that fails on the site's certificate shows an error page naming each fault in plain
// words, the certificate's subject, issuer, validity and SHA-256 fingerprint under Details,
// and "Accept the risk and continue": that certificate is then accepted for that host until
// the program ends (never stored), and the page loads. A host that asked for strict
// transport security (HSTS) is offered no way on.
#pragma once

namespace toolkit::webkit {

struct PageFrame;

void AttachCertificateErrors(PageFrame& frame);

}  // namespace toolkit::webkit
