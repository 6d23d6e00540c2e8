#pragma once
// The TLS server configuration of one start.

#include <expected>
#include <memory>
#include <string>

namespace boost::asio::ssl {
class context;
}

namespace remote {
struct RemoteIdentity;
}

namespace remote::server {

// TLS 1.2 and 1.3 with the identity's certificate and key, no client certificates, no ALPN, no
// renegotiation. The key is checked against the certificate here, so a mismatch fails the start rather
// than every handshake. The error is the PEM reader's or the TLS library's text.
[[nodiscard]] std::expected<std::shared_ptr<boost::asio::ssl::context>, std::string> make_tls_context(
    const RemoteIdentity& identity);

}  // namespace remote::server
