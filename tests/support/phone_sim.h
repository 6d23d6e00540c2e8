#pragma once
// Simulated phones for the remote server: a WebSocket client over TLS that pins the server's fingerprint,
// sends raw frames and records everything it receives. Many phones share one hub (one io thread), so one
// process can drive hundreds. Loopback only. Also a raw TLS client for byte-level request tests.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

namespace test_support {

using Millis = std::chrono::milliseconds;

// The io thread that every phone of a test runs on.
class PhoneHub {
  public:
    explicit PhoneHub(unsigned threads = 1);
    ~PhoneHub();
    PhoneHub(const PhoneHub&) = delete;
    PhoneHub& operator=(const PhoneHub&) = delete;
    [[nodiscard]] boost::asio::any_io_executor executor() const;
    // The system ids of the hub's threads, so that a benchmark can leave them out of the server's figures.
    [[nodiscard]] std::vector<int> thread_ids() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

struct Received {
    enum class Kind { text, binary, closed, ended } kind = Kind::text;
    std::string text;        // the message, or the close reason
    std::uint16_t code = 0;  // the close code for `closed`
    std::chrono::steady_clock::time_point at;
};

class Phone {
  public:
    Phone(PhoneHub& hub, std::uint16_t port, std::string fingerprint);
    ~Phone();  // drops the connection and waits for the reader to end
    Phone(const Phone&) = delete;
    Phone& operator=(const Phone&) = delete;

    // TCP, the pinned TLS handshake and the WebSocket upgrade, with `extra_header_bytes` of padding in one
    // more header; then every message is recorded. False when any step failed.
    [[nodiscard]] bool connect(std::size_t extra_header_bytes = 0, Millis timeout = Millis(10'000));
    [[nodiscard]] bool send_text(const std::string& text);
    [[nodiscard]] bool send_binary(const std::string& bytes);
    [[nodiscard]] bool send_ping();
    [[nodiscard]] bool hello(const std::string& token);
    [[nodiscard]] bool pair(const std::string& code, const std::string& name, const std::string& platform);
    // Sends a close frame of its own.
    void close();
    // Resets the TCP connection without any close.
    void reset();
    // Stops reading (the server's writes back up) until resumed.
    void pause_reading();
    void resume_reading();

    [[nodiscard]] std::vector<Received> messages() const;
    // Texts only, in order.
    [[nodiscard]] std::vector<std::string> texts() const;
    // How many WebSocket Pings came, and when.
    [[nodiscard]] std::vector<std::chrono::steady_clock::time_point> pings() const;
    // Waits until `done(messages)` holds; false at the timeout.
    [[nodiscard]] bool wait_until(const std::function<bool(const std::vector<Received>&)>& done,
                                  Millis timeout = Millis(5'000)) const;
    // Waits for `count` WebSocket Pings.
    [[nodiscard]] bool wait_pings(std::size_t count, Millis timeout = Millis(5'000)) const;
    // Waits for `count` text messages.
    [[nodiscard]] bool wait_texts(std::size_t count, Millis timeout = Millis(5'000)) const;
    // Waits for the connection to end; the close frame when there was one.
    [[nodiscard]] std::optional<Received> wait_end(Millis timeout = Millis(5'000)) const;

  private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

// The "paired" message's device id and token; none when `text` is no such message.
struct PairedReply {
    std::string device_id;
    std::string token;
};
[[nodiscard]] std::optional<PairedReply> read_paired(const std::string& text);
// The "type" of a server message; "" when there is none.
[[nodiscard]] std::string message_type(const std::string& text);

// A raw TLS connection for byte-level request tests.
class RawTls {
  public:
    RawTls(std::uint16_t port, std::string fingerprint);
    ~RawTls();
    RawTls(const RawTls&) = delete;
    RawTls& operator=(const RawTls&) = delete;

    [[nodiscard]] bool connect(Millis timeout = Millis(5'000));
    // Writes `bytes` in writes of `chunk` bytes each; false when a write failed.
    [[nodiscard]] bool write(const std::string& bytes, std::size_t chunk = 0);
    // Everything the server sends until it closes or the timeout passes.
    [[nodiscard]] std::string read_all(Millis timeout = Millis(5'000));
    // True when the server closed (TLS close, end of stream or reset) within the last read_all.
    [[nodiscard]] bool closed() const { return closed_; }

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool closed_ = false;
};

}  // namespace test_support
