#pragma once
// The Steam client's debugging endpoint as a loopback fake: GET /json answers a scripted target list, and
// a WebSocket under /devtools/ plays a scripted list of frames after it has read the client's request. It
// records the target-list requests, the WebSocket handshakes and the exact request texts.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/fake_http_server.h"

namespace test_support {

struct FakeFrame {
    enum class Kind {
        text,    // a text message
        binary,  // a binary message
        ping,    // a ping control frame
        close,   // a close frame, then the connection ends
        hold,    // nothing more: neither further frames nor an answer to the client's close
    };
    Kind kind = Kind::text;
    std::string payload{};
};

class FakeSteamDebug {
  public:
    FakeSteamDebug();
    ~FakeSteamDebug();
    FakeSteamDebug(const FakeSteamDebug&) = delete;
    FakeSteamDebug& operator=(const FakeSteamDebug&) = delete;

    // "http://127.0.0.1:PORT", the endpoint's origin.
    [[nodiscard]] std::string base() const;
    // The shared context's WebSocket URL on this server.
    [[nodiscard]] std::string ws_url() const;

    // The /json reply; by default 200 with one "SharedJSContext" target at ws_url().
    void target_list(unsigned status, std::string body);
    // The frames every later WebSocket plays after reading the request; by default one reply with value null.
    void frames(std::vector<FakeFrame> frames);
    // The frames of a reply to request 1 whose evaluation yields `value_json`.
    [[nodiscard]] static std::vector<FakeFrame> reply_with_value(const std::string& value_json);

    [[nodiscard]] std::vector<RecordedRequest> target_requests() const;
    // The handshake request of each WebSocket, in order.
    [[nodiscard]] std::vector<RecordedRequest> handshakes() const;
    // The first text message of each WebSocket, as received.
    [[nodiscard]] std::vector<std::string> evaluations() const;
    // WebSocket upgrade requests that reached the server.
    [[nodiscard]] std::size_t socket_count() const;

    class Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

// The body of a target list holding a page, then the shared context at `ws_url`.
[[nodiscard]] std::string shared_context_list(const std::string& ws_url);

}  // namespace test_support
