#pragma once
// The error of every call to the product web service. It never carries a credential, a URL or a reply body.

#include <cstdint>
#include <optional>
#include <string_view>

#include "keychain/error.h"
#include "runtime/http/http_client.h"

namespace morvaine_api {

class ApiError {
  public:
    enum class Kind {
        network,     // no reply, or a 2xx reply whose body is not the expected record
        no_api_key,  // the call needs the Steam Web API key and none is stored
        key_store,   // the key store failed
        status,      // a reply outside 200-299
    };

    // `cause` is the transport failure; none when the reply did not decode.
    [[nodiscard]] static ApiError network(std::optional<runtime::HttpError> cause = std::nullopt) {
        return ApiError(Kind::network, cause, std::nullopt, 0);
    }
    [[nodiscard]] static ApiError no_api_key() { return ApiError(Kind::no_api_key, {}, std::nullopt, 0); }
    [[nodiscard]] static ApiError key_store(keychain::KeychainError error) {
        return ApiError(Kind::key_store, {}, std::move(error), 0);
    }
    [[nodiscard]] static ApiError status(std::uint16_t code) {
        return ApiError(Kind::status, {}, std::nullopt, code);
    }

    [[nodiscard]] Kind kind() const { return kind_; }
    [[nodiscard]] std::optional<runtime::HttpError> transport() const { return transport_; }
    [[nodiscard]] const std::optional<keychain::KeychainError>& key_store_error() const { return key_store_; }
    [[nodiscard]] std::uint16_t http_status() const { return status_; }

    bool operator==(const ApiError&) const = default;

  private:
    ApiError(Kind kind, std::optional<runtime::HttpError> transport,
             std::optional<keychain::KeychainError> key_store, std::uint16_t status)
        : kind_(kind), transport_(transport), key_store_(std::move(key_store)), status_(status) {}

    Kind kind_;
    std::optional<runtime::HttpError> transport_;
    std::optional<keychain::KeychainError> key_store_;
    std::uint16_t status_;
};

// "network_error", "no_api_key", "key_store_error", or for a status "unauthorized" (401), "not_found" (404),
// "morvaine_error" (any other).
[[nodiscard]] std::string_view error_code(const ApiError& error);

}  // namespace morvaine_api
