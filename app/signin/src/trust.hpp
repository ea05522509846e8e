#pragma once
// Trusting a server the browser does not know: the stand-in's (or any
// test service's) certificate authority comes as a PEM bundle, and a server
// is trusted when the chain it presents leads to one of those certificates
// and names the host the page asked for. Nothing else is ever trusted here.

#include <string>
#include <string_view>
#include <vector>

namespace tolvena::signin {

struct TrustVerdict {
  bool trusted = false;
  std::string reason;  // why not, for the log; empty when trusted
};

// `chain_der` is the server's chain as presented, leaf first, each
// certificate in DER. `host` is a DNS name or an IP address (IPv6 with or
// without brackets). Only the certificates in `bundle_pem` are anchors: the
// system's own authorities play no part.
TrustVerdict verify_server_chain(std::string_view bundle_pem,
                                 const std::vector<std::string>& chain_der, std::string_view host);

}  // namespace tolvena::signin
