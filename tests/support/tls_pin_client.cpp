/*
 * Makes one TLS handshake with a loopback port and decides on the server by the hash of its leaf
 * certificate. The verify callback compares the hash and also stores it in the result, so a
 * mismatch still reports what was presented.
 */
#include "support/tls_pin_client.h"

#include <chrono>
#include <vector>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <openssl/x509.h>

#include "remote/digest.h"

namespace test_support {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;

}  // namespace

PinnedHandshake pinned_handshake(std::uint16_t port, const std::string& fingerprint) {
    PinnedHandshake result;
    asio::io_context io;
    asio::ssl::context tls(asio::ssl::context::tls_client);
    tls.set_verify_mode(asio::ssl::verify_peer);
    // Pinning replaces chain validation: only the leaf's fingerprint decides.
    tls.set_verify_callback([&](bool, asio::ssl::verify_context& context) {
        X509_STORE_CTX* store = context.native_handle();
        // Depth 0 is the leaf. Certificates further up the chain pass here, so an unknown issuer
        // does not end the handshake before the leaf is compared.
        if (X509_STORE_CTX_get_error_depth(store) != 0) {
            return true;
        }
        X509* cert = X509_STORE_CTX_get_current_cert(store);
        unsigned char* der = nullptr;
        // With a null `der`, i2d_X509 allocates the buffer itself, which is why OPENSSL_free
        // releases it below.
        const int length = i2d_X509(cert, &der);
        if (length <= 0) {
            return false;
        }
        result.presented =
            remote::sha256_hex(std::span<const std::uint8_t>(der, static_cast<std::size_t>(length)));
        OPENSSL_free(der);
        return result.presented == fingerprint;
    });
    beast::ssl_stream<beast::tcp_stream> stream(io, tls);
    beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(10));
    boost::system::error_code error;
    beast::get_lowest_layer(stream).connect(
        asio::ip::tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port), error);
    // After a failed connect the handshake is skipped, so `error` keeps the reason for the
    // connect's failure.
    if (!error) {
        stream.handshake(asio::ssl::stream_base::client, error);
    }
    result.completed = !error;
    result.error = error ? error.message() : "";
    return result;
}

}  // namespace test_support
