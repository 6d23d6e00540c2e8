/*
 * Builds the TLS context for the server from its identity, in one function that returns either a
 * finished context or an error text. Each step stops at the first failure, and the half-built
 * context is then released with its shared pointer.
 */
#include "remote/server/tls.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/ssl/context.hpp>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include "remote/identity.h"
#include "runtime/crypto/openssl_error.h"

namespace remote::server {

namespace {

namespace ssl = boost::asio::ssl;

}  // namespace

std::expected<std::shared_ptr<ssl::context>, std::string> make_tls_context(const RemoteIdentity& identity) {
    // OpenSSL keeps errors in a queue per thread; emptying it first keeps an older failure out of
    // the texts that last_error gives below.
    ERR_clear_error();
    auto context = std::make_shared<ssl::context>(ssl::context::tls_server);
    // Borrowed from the context, which stays the owner and frees it.
    SSL_CTX* raw = context->native_handle();
    if (SSL_CTX_set_min_proto_version(raw, TLS1_2_VERSION) != 1 ||
        SSL_CTX_set_max_proto_version(raw, TLS1_3_VERSION) != 1) {
        return std::unexpected(runtime::openssl::last_error("TLS versions refused"));
    }
    SSL_CTX_set_options(raw, SSL_OP_NO_RENEGOTIATION);
    boost::system::error_code error;
    context->use_certificate(boost::asio::buffer(identity.cert_der), ssl::context::asn1, error);
    if (error) {
        return std::unexpected(error.message());
    }
    const std::string& key = identity.key_pem.reveal();
    context->use_private_key(boost::asio::buffer(key.data(), key.size()), ssl::context::pem, error);
    if (error) {
        return std::unexpected(error.message());
    }
    if (SSL_CTX_check_private_key(raw) != 1) {
        return std::unexpected(runtime::openssl::last_error("private key does not match the certificate"));
    }
    context->set_verify_mode(ssl::verify_none);
    return context;
}

}  // namespace remote::server
