#pragma once
// The error of every Steam Web API and store call. It never carries a URL or a
// reply body: request URLs can hold the Web API key.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/http/http_client.h"

namespace steam_api {

class SteamApiError {
  public:
    enum class Kind {
        http,         // no reply, an unreadable body, or a 2xx body that is not the
                      // expected record
        invalid_key,  // the status says the key was refused
        status,       // any other status outside 200-299
        not_found,    // an asked-for item is absent from a reply (raised by callers)
    };

    // `cause` is the transport failure; none when the body did not decode.
    [[nodiscard]] static SteamApiError http(std::optional<runtime::HttpError> cause = std::nullopt) {
        return SteamApiError(Kind::http, cause, 0, {});
    }
    [[nodiscard]] static SteamApiError invalid_key() { return SteamApiError(Kind::invalid_key, {}, 0, {}); }
    [[nodiscard]] static SteamApiError status(std::uint16_t code) {
        return SteamApiError(Kind::status, {}, code, {});
    }
    [[nodiscard]] static SteamApiError not_found(std::string what) {
        return SteamApiError(Kind::not_found, {}, 0, std::move(what));
    }

    [[nodiscard]] Kind kind() const { return kind_; }
    [[nodiscard]] std::optional<runtime::HttpError> transport() const { return transport_; }
    [[nodiscard]] std::uint16_t http_status() const { return status_; }
    [[nodiscard]] const std::string& what() const { return what_; }

    bool operator==(const SteamApiError&) const = default;

  private:
    SteamApiError(Kind kind, std::optional<runtime::HttpError> transport, std::uint16_t status,
                  std::string what)
        : kind_(kind), transport_(transport), status_(status), what_(std::move(what)) {}

    Kind kind_;
    std::optional<runtime::HttpError> transport_;
    std::uint16_t status_;
    std::string what_;
};

// "network_error", "invalid_api_key", "steam_error" or "not_found".
[[nodiscard]] std::string_view error_code(const SteamApiError& error);

}  // namespace steam_api
