#pragma once
// The process-wide client for requests to outside services. One libcurl multi handle owns every connection,
// so connections (and TLS sessions, HTTP/2 streams) are pooled across all callers, and one thread waits on
// all of them, so no request costs a thread. Coroutines on any executor `co_await client.send(request)`; the
// result is delivered on the awaiting coroutine's own executor.
//
// An HTTP status is never an error here: a reply with any status is a Response, and callers classify it.
// Errors describe only why no reply came, and never carry the URL (URLs can hold the Steam Web API key).

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "runtime/http/version.h"

namespace runtime {

// Header names as sent (requests) or lower-cased (responses), in arrival order; names may repeat.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    // Deliberately not an aggregate: g++ 12 miscompiles a brace-initialised aggregate temporary that holds
    // strings when it appears inside a co_await expression (a copy ends up freeing the original's buffer),
    // and requests are typically built right inside `co_await client.send(...)`.
    explicit HttpRequest(std::string request_url, std::string request_method = "GET")
        : method(std::move(request_method)), url(std::move(request_url)) {}

    std::string method;
    std::string url;
    HttpHeaders headers{};
    std::string body{};
    // Replaces the client's default time limit for this request (connect, headers and body together).
    std::optional<std::chrono::milliseconds> timeout{};
    // Headers that the client would add on its own (User-Agent; Content-Type of a POST) and that this
    // request goes without, by name. An empty value in `headers` would send the header empty instead.
    std::vector<std::string> suppressed_headers{};
};
static_assert(!std::is_aggregate_v<HttpRequest>);

struct HttpResponse {
    std::uint16_t status = 0;
    HttpHeaders headers{};  // of the final reply when redirects were followed
    std::string body{};     // empty for the streamed variant

    // The first value of a header; `lower_name` must be lower case.
    [[nodiscard]] std::optional<std::string_view> header(std::string_view lower_name) const;
};

enum class HttpError {
    timeout,    // the time limit passed before the whole body arrived
    connect,    // name resolution or connection failed
    tls,        // TLS handshake or certificate verification failed
    redirect,   // too many redirects, or one to a scheme that is not allowed
    aborted,    // the streamed variant's chunk callback asked to stop
    cancelled,  // the client stopped before the request finished
    other,      // any other transport failure (malformed URL, broken connection, bad reply)
};

// Stable code text: "timeout", "connect", "tls", "redirect", "aborted", "cancelled", "other".
[[nodiscard]] std::string_view http_error_code(HttpError error);

// Why no reply came, and whether the reply's head (status line and headers) had arrived before it failed,
// so that a caller can tell a failure to get an answer from a body that broke off half way. It converts to
// and compares with HttpError, so callers that only need the kind use it as one.
struct HttpFailure {
    HttpFailure(HttpError failure_kind) : kind(failure_kind) {}
    HttpFailure(HttpError failure_kind, std::uint16_t status) : kind(failure_kind), head_status(status) {}

    HttpError kind;
    // The status of the final reply head when it had arrived; 0 when the failure came before it.
    std::uint16_t head_status = 0;

    [[nodiscard]] bool head_received() const { return head_status != 0; }
    operator HttpError() const { return kind; }
    bool operator==(const HttpFailure&) const = default;
    friend bool operator==(const HttpFailure& failure, HttpError error) { return failure.kind == error; }
};

using HttpResult = std::expected<HttpResponse, HttpFailure>;

// One piece of a streamed body, with the reply's status and headers for progress (content-length).
struct HttpChunk {
    std::uint16_t status;
    const HttpHeaders& headers;
    std::string_view data;
};
// Runs where the client drives curl (its own thread, or a caller while it starts its request), one piece at a
// time and in order, for each piece of the body. It must be quick and must not wait on anything; returning
// false aborts the request with HttpError::aborted.
using HttpChunkCallback = std::function<bool(const HttpChunk& chunk)>;

struct HttpClientOptions {
    std::string user_agent = "lumenhaven/" + std::string(kVersion);
    std::chrono::milliseconds timeout{10'000};
};

class HttpClient {
  public:
    // Starts the client's thread. curl_global_init must have run before.
    explicit HttpClient(HttpClientOptions options = {});
    // Stops, as stop() does.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Sends the request and reads the whole body into the response.
    [[nodiscard]] boost::asio::awaitable<HttpResult> send(HttpRequest request);
    // Hands the body to `on_chunk` piece by piece instead of collecting it; the response's body stays empty.
    [[nodiscard]] boost::asio::awaitable<HttpResult> send_streaming(HttpRequest request,
                                                                    HttpChunkCallback on_chunk);

    // Stops and joins the thread; requests still in flight, and any sent later, complete with
    // HttpError::cancelled. Their results are posted to the callers' executors, so an owner stops the client
    // after the threads that run those executors' contexts and before the contexts shut down. Harmless when
    // repeated.
    void stop();

    class Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace runtime
