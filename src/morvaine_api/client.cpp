/*
 * Turns each service operation into a Call, a plain description of one request, and runs it
 * through two layers. transfer builds the HTTP request, decides whether the credential may go out
 * and hands back any reply; send sits on top of it and lets through only the body of a 2xx reply.
 * The operations fill a Call, await send, and finish with decoded where a record is expected or
 * status_only where success is all that counts. exchange skips send and awaits transfer directly,
 * which is how its callers get to see error replies.
 */
#include "morvaine_api/client.h"

#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/os.h"
#include "runtime/http/url.h"
#include "runtime/text/json.h"
#include "runtime/text/percent_encoding.h"

namespace morvaine_api {

// One request before it is built; an optional left empty leaves its header or body out. It is
// passed by value, so the coroutine frame that works on it owns its strings across every
// suspension.
struct Client::Call {
    Call(std::string call_method, std::string call_path)
        : method(std::move(call_method)), path(std::move(call_path)) {}

    std::string method;
    // Goes to the endpoints table as it stands, so variable parts must be percent-encoded before
    // they are put in.
    std::string path;
    std::optional<runtime::Secret> bearer{};
    std::optional<std::string> client_id{};
    // Presence decides, not length: an engaged but empty string still sends the JSON Content-Type.
    std::optional<std::string> body{};
};

void with_client_id(runtime::HttpRequest& request, std::string_view client_id) {
    request.headers.emplace_back("x-client-id", std::string(client_id));
}

bool may_carry_credential(std::string_view url) {
    return url.starts_with("https://") || runtime::url::is_loopback_origin(url);
}

boost::asio::awaitable<ApiResult<runtime::HttpResponse>> Client::transfer(Call call) const {
    runtime::HttpRequest request(endpoints_.url(runtime::Endpoint::product_api, call.path), call.method);
    if (call.bearer) {
        // Tested on the final URL and before the secret is revealed, so a refused call never
        // reaches the HTTP client. The caller sees it as a transport failure with
        // HttpError::other.
        if (!may_carry_credential(request.url)) {
            co_return std::unexpected(ApiError::network(runtime::HttpError::other));
        }
        request.headers.emplace_back("Authorization", "Bearer " + call.bearer->reveal());
    }
    if (call.client_id) {
        with_client_id(request, *call.client_id);
    }
    if (call.body) {
        request.headers.emplace_back("Content-Type", "application/json");
        request.body = std::move(*call.body);
    } else {
        // curl gives a body-less POST a form content type of its own; such a call has no content at all.
        request.suppressed_headers.emplace_back("Content-Type");
    }
    // An error here means there was no usable reply; a 404 or 500 is a reply like any other and is
    // passed on for the caller to judge.
    auto reply = co_await http_.send(std::move(request));
    if (!reply) {
        co_return std::unexpected(ApiError::network(reply.error()));
    }
    co_return std::move(*reply);
}

boost::asio::awaitable<ApiResult<std::string>> Client::send(Call call) const {
    auto reply = co_await transfer(std::move(call));
    if (!reply) {
        co_return std::unexpected(std::move(reply.error()));
    }
    // Both bounds are inclusive: 200 and 299 pass, while 199 and 300 become ApiError::status with
    // that number.
    if (reply->status < 200 || reply->status > 299) {
        co_return std::unexpected(ApiError::status(reply->status));
    }
    co_return std::move(reply->body);
}

boost::asio::awaitable<ApiResult<RawReply>> Client::exchange(std::string method, std::string path,
                                                             std::optional<runtime::Secret> bearer,
                                                             std::optional<std::string> body) const {
    // The credential rule still holds on this route, because transfer applies it rather than send.
    Call call(std::move(method), std::move(path));
    call.bearer = std::move(bearer);
    call.body = std::move(body);
    auto reply = co_await transfer(std::move(call));
    if (!reply) {
        co_return std::unexpected(std::move(reply.error()));
    }
    RawReply raw;
    raw.status = reply->status;
    raw.body = std::move(reply->body);
    co_return raw;
}

namespace {

// T appears only in the return type, so callers name it, while Decode is deduced. An earlier error
// passes through without running the decoder. A decoder that yields nothing gives
// ApiError::network() with no cause, which tells it apart from a transport failure, whose cause is
// set.
template <class T, class Decode>
ApiResult<T> decoded(ApiResult<std::string> body, Decode decode) {
    if (!body) {
        return std::unexpected(std::move(body.error()));
    }
    auto record = decode(*body);
    if (!record) {
        return std::unexpected(ApiError::network());
    }
    return std::move(*record);
}

// Drops the body unread and keeps only whether the call succeeded, copying the error if it did
// not.
ApiResult<void> status_only(const ApiResult<std::string>& body) {
    if (!body) {
        return std::unexpected(body.error());
    }
    return {};
}

}  // namespace

boost::asio::awaitable<ApiResult<DeviceCode>> Client::request_device_code(std::string name) const {
    // ordered_json writes members in the order they are added, so "name" comes before "platform".
    nlohmann::ordered_json body;
    body["name"] = std::move(name);
    body["platform"] = std::string(platform::os_name());
    Call call("POST", std::string(kDeviceCodePath));
    call.body = runtime::json::dump(body);
    auto reply = co_await send(std::move(call));
    co_return decoded<DeviceCode>(std::move(reply), decode_device_code);
}

// Makes a single poll; repeating it, and the pause between polls, is up to the caller.
boost::asio::awaitable<ApiResult<DeviceTokenReply>> Client::poll_device_token(std::string device_code) const {
    nlohmann::ordered_json body;
    body["deviceCode"] = std::move(device_code);
    Call call("POST", std::string(kDeviceTokenPath));
    call.body = runtime::json::dump(body);
    auto reply = co_await send(std::move(call));
    co_return decoded<DeviceTokenReply>(std::move(reply), decode_device_token);
}

boost::asio::awaitable<ApiResult<Account>> Client::fetch_account(runtime::Secret token) const {
    Call call("GET", std::string(kAccountPath));
    call.bearer = std::move(token);
    auto reply = co_await send(std::move(call));
    co_return decoded<Account>(std::move(reply), decode_account);
}

boost::asio::awaitable<ApiResult<void>> Client::put_machine(runtime::Secret key, std::string client_id,
                                                            MachineReport report) const {
    Call call("PUT", std::string(kMachinePath));
    call.bearer = std::move(key);
    call.client_id = std::move(client_id);
    // The report is encoded before the first suspension, so only its text travels on with the
    // call.
    call.body = encode_machine_report(report);
    auto reply = co_await send(std::move(call));
    co_return status_only(reply);
}

boost::asio::awaitable<ApiResult<MachinesResponse>> Client::list_machines(runtime::Secret key) const {
    Call call("GET", std::string(kMachinesPath));
    call.bearer = std::move(key);
    auto reply = co_await send(std::move(call));
    co_return decoded<MachinesResponse>(std::move(reply), decode_machines);
}

boost::asio::awaitable<ApiResult<void>> Client::delete_machine(runtime::Secret key,
                                                               std::string client_id) const {
    std::string path(kMachinesPath);
    // Encoding keeps the id within one path segment: "a/b" becomes "a%2Fb" instead of adding a
    // level below machines.
    path.append("/").append(runtime::percent_encoding::encode_component(client_id));
    Call call("DELETE", std::move(path));
    call.bearer = std::move(key);
    auto reply = co_await send(std::move(call));
    co_return status_only(reply);
}

boost::asio::awaitable<ApiResult<void>> Client::post_error_report(runtime::Secret key, std::string client_id,
                                                                  std::string body) const {
    Call call("POST", std::string(kErrorReportPath));
    call.bearer = std::move(key);
    call.client_id = std::move(client_id);
    // Sent byte for byte under the JSON Content-Type; nothing on the way parses it, so the caller
    // must pass valid JSON.
    call.body = std::move(body);
    auto reply = co_await send(std::move(call));
    co_return status_only(reply);
}

boost::asio::awaitable<ApiResult<void>> Client::post_installation(runtime::Secret key, std::string client_id,
                                                                  std::uint32_t app_id,
                                                                  std::uint64_t size_bytes) const {
    Call call("POST", std::string(kInstallationPath));
    call.bearer = std::move(key);
    call.client_id = std::move(client_id);
    call.body = encode_installation_report(app_id, size_bytes, platform::os_name());
    auto reply = co_await send(std::move(call));
    co_return status_only(reply);
}

boost::asio::awaitable<ApiResult<InstallationSize>> Client::fetch_installation_size(
    runtime::Secret key, std::uint32_t app_id) const {
    // A decimal number needs no percent-encoding: app id 440 gives "/lumenhaven/installation/440".
    Call call("GET", std::string(kInstallationPath) + "/" + std::to_string(app_id));
    call.bearer = std::move(key);
    auto reply = co_await send(std::move(call));
    co_return decoded<InstallationSize>(std::move(reply), decode_installation_size);
}

}  // namespace morvaine_api
