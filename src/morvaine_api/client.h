#pragma once
// The client of the product web service: one base URL (the endpoints table's product entry), every path
// under "/lumenhaven/", JSON bodies, a bearer credential where the service needs one, and the installation's
// client id in "x-client-id" where the service needs it. Bearer credentials are only ever sent over https,
// or over plain http to a loopback origin (test peers on this machine).
//
// A status outside 200-299 is ApiError::status and its body is never read (except through exchange, which
// hands every reply back); a 2xx reply whose record does not decode is ApiError::network. A call without a
// body sends no Content-Type. Nothing here records or logs.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "morvaine_api/error.h"
#include "morvaine_api/records.h"
#include "runtime/crypto/secret.h"
#include "runtime/http/endpoints.h"
#include "runtime/http/http_client.h"

namespace morvaine_api {

inline constexpr std::string_view kDeviceCodePath = "/lumenhaven/device/code";
inline constexpr std::string_view kDeviceTokenPath = "/lumenhaven/device/token";
inline constexpr std::string_view kAccountPath = "/lumenhaven/account";
inline constexpr std::string_view kMachinePath = "/lumenhaven/machine";
inline constexpr std::string_view kMachinesPath = "/lumenhaven/machines";
inline constexpr std::string_view kErrorReportPath = "/lumenhaven/error";
inline constexpr std::string_view kInstallationPath = "/lumenhaven/installation";

template <class T>
using ApiResult = std::expected<T, ApiError>;

// Any reply of the service as it came: its status and its whole body, whatever the status.
struct RawReply {
    std::uint16_t status = 0;
    std::string body;
};

// Sets "x-client-id" on a request under construction.
void with_client_id(runtime::HttpRequest& request, std::string_view client_id);

class Client {
  public:
    // Both must outlive the client.
    Client(runtime::HttpClient& http, const runtime::Endpoints& endpoints)
        : http_(http), endpoints_(endpoints) {}

    // POST device/code with {"name", "platform"} (the platform text of this build).
    [[nodiscard]] boost::asio::awaitable<ApiResult<DeviceCode>> request_device_code(std::string name) const;
    // POST device/token with {"deviceCode"}.
    [[nodiscard]] boost::asio::awaitable<ApiResult<DeviceTokenReply>> poll_device_token(
        std::string device_code) const;
    // GET account with the device token.
    [[nodiscard]] boost::asio::awaitable<ApiResult<Account>> fetch_account(runtime::Secret token) const;
    // PUT machine with the Steam Web API key and the client id; any 2xx is success, whatever its body.
    [[nodiscard]] boost::asio::awaitable<ApiResult<void>> put_machine(runtime::Secret key,
                                                                      std::string client_id,
                                                                      MachineReport report) const;
    // GET machines with the Steam Web API key.
    [[nodiscard]] boost::asio::awaitable<ApiResult<MachinesResponse>> list_machines(
        runtime::Secret key) const;
    // DELETE machines/{client id} with the Steam Web API key.
    [[nodiscard]] boost::asio::awaitable<ApiResult<void>> delete_machine(runtime::Secret key,
                                                                         std::string client_id) const;
    // POST error with the Steam Web API key, the client id and a ready JSON body.
    [[nodiscard]] boost::asio::awaitable<ApiResult<void>> post_error_report(runtime::Secret key,
                                                                            std::string client_id,
                                                                            std::string body) const;

    // METHOD path with an optional bearer credential and an optional JSON body. Any status is handed back
    // with its body, for callers whose error replies carry a reason; only a transport failure (or a
    // credential that may not travel to the base address) is an error, ApiError::network.
    [[nodiscard]] boost::asio::awaitable<ApiResult<RawReply>> exchange(std::string method, std::string path,
                                                                       std::optional<runtime::Secret> bearer,
                                                                       std::optional<std::string> body) const;
    // POST installation with the Steam Web API key, the client id and {"app_id","size_bytes","platform"};
    // any 2xx is success and its body is not looked at.
    [[nodiscard]] boost::asio::awaitable<ApiResult<void>> post_installation(runtime::Secret key,
                                                                            std::string client_id,
                                                                            std::uint32_t app_id,
                                                                            std::uint64_t size_bytes) const;
    // GET installation/{app id} with the Steam Web API key only (no client id).
    [[nodiscard]] boost::asio::awaitable<ApiResult<InstallationSize>> fetch_installation_size(
        runtime::Secret key, std::uint32_t app_id) const;

    struct Call;

  private:
    // Sends one call; the reply whatever its status, or a transport error.
    [[nodiscard]] boost::asio::awaitable<ApiResult<runtime::HttpResponse>> transfer(Call call) const;
    // Sends one call; the body of a 2xx reply, or the call's error.
    [[nodiscard]] boost::asio::awaitable<ApiResult<std::string>> send(Call call) const;

    runtime::HttpClient& http_;
    const runtime::Endpoints& endpoints_;
};

// True when a bearer credential may travel to `url`: https, or plain http to a loopback origin.
[[nodiscard]] bool may_carry_credential(std::string_view url);

}  // namespace morvaine_api
