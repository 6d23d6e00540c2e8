#pragma once
// An HTTP/1.1 server on 127.0.0.1 for tests: an ephemeral port, its own I/O thread, routes scripted by
// method and path, and a record of every request. Replies can be delayed, held until released, stall half
// way through the body, be sent in chunks, or be cut off with a connection reset. Fakes of particular
// outside services build on it by registering their routes.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace test_support {

using FakeHeaders = std::vector<std::pair<std::string, std::string>>;

struct RecordedRequest {
    std::string method;
    std::string target;   // path and query, as sent
    FakeHeaders headers;  // names lower-cased
    std::string body;

    [[nodiscard]] std::string path() const { return target.substr(0, target.find('?')); }
    [[nodiscard]] std::optional<std::string> header(std::string_view lower_name) const;
};

struct FakeResponse {
    enum class Mode {
        whole,    // Content-Length and the body in one write
        chunked,  // Transfer-Encoding: chunked, `chunk_size` bytes per chunk
        stall,    // Content-Length of the whole body, then only its first half, then silence
        reset,    // no reply: the connection is reset (RST)
        cut,      // Content-Length of the whole body, then its first half, then a connection reset
    };

    unsigned status = 200;
    FakeHeaders headers{};
    std::string body{};
    Mode mode = Mode::whole;
    std::size_t chunk_size = 4;
    // Waited before anything of the reply is sent.
    std::chrono::milliseconds delay{0};
    // Mode::whole only: when not 0, the body goes out in pieces paced to at most this many bytes per second.
    std::uint64_t bytes_per_second = 0;
    // Waits (after its handler and any delay) until the server's first release(), so that a test can keep
    // some requests open while the others are answered.
    bool held = false;
};

using FakeHandler = std::function<FakeResponse(const RecordedRequest& request)>;

class FakeHttpServer {
  public:
    FakeHttpServer();
    // Stops the I/O thread; stalled and held replies are dropped with their connections.
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    // Handlers run on the server's thread; a later route for the same method and path replaces the earlier.
    // A path ending in "*" is a prefix route, used when no exact route matches.
    // A request without a route gets 404.
    void route(std::string method, std::string path, FakeHandler handler);

    // While held, replies wait (after their handler ran) until release(). A release also lets every reply
    // marked `held` go, those to come included.
    void hold();
    void release();

    [[nodiscard]] std::uint16_t port() const;
    // "http://127.0.0.1:PORT" followed by `path`.
    [[nodiscard]] std::string url(std::string_view path = "") const;

    [[nodiscard]] std::vector<RecordedRequest> requests() const;
    [[nodiscard]] std::size_t request_count() const;
    // Waits until `count` requests whose path starts with `path_prefix` have been read; false at the timeout.
    [[nodiscard]] bool wait_for_requests(std::string_view path_prefix, std::size_t count,
                                         std::chrono::milliseconds timeout) const;
    // The most requests whose path starts with `path_prefix` that were open at once (from the moment the
    // request was read until its reply was written, or its connection dropped), over the server's life.
    [[nodiscard]] std::size_t max_in_flight(std::string_view path_prefix) const;

    class Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

// GET /__down?bytes=N of a speed-test service: N zero bytes, paced to `bytes_per_second` when not 0.
// `shape`, when given, may change the reply (status, mode, delay) of the request with that sample number
// (1 = the first request after the warm-up, 0 = the warm-up itself).
using DownloadShape = std::function<void(int request_number, FakeResponse& reply)>;
void serve_downloads(FakeHttpServer& server, std::uint64_t bytes_per_second = 0, DownloadShape shape = {});

// A port on 127.0.0.1 that nothing listens on (bound and closed again), for refused connections.
[[nodiscard]] std::uint16_t closed_port();

}  // namespace test_support
