#pragma once
// A peer on 127.0.0.1 that takes every connection and never says a word: a stalled proxy, a firewall that
// drops the replies, a server that hangs. What a client sends stays unread, and every connection stays open
// until the listener ends.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace test_support {

class SilentListener {
  public:
    // On `port`, or on a free port when it is 0; listening() tells whether the port could be taken.
    explicit SilentListener(std::uint16_t port = 0);
    ~SilentListener();  // closes the connections and joins its thread
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    [[nodiscard]] bool listening() const;
    [[nodiscard]] std::uint16_t port() const;
    // "http://127.0.0.1:PORT".
    [[nodiscard]] std::string url() const;
    // Connections taken so far.
    [[nodiscard]] std::size_t accepted() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace test_support
