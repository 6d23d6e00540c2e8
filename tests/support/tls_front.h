#pragma once
// A TLS front for a loopback fake: accepts https on 127.0.0.1 with a given certificate and relays the
// decrypted bytes to the fake's plain port, so a fake that speaks HTTP can be reached as an https service.
// Its certificate must come from an authority the client trusts; nothing here turns verification off.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace test_support {

class TlsFront {
  public:
    // Serves on an ephemeral port of 127.0.0.1 with the PEM certificate chain and key given, relaying to
    // 127.0.0.1:`backend_port`. Stops and joins its thread on destruction.
    TlsFront(std::uint16_t backend_port, const std::filesystem::path& certificate,
             const std::filesystem::path& key);
    ~TlsFront();
    TlsFront(const TlsFront&) = delete;
    TlsFront& operator=(const TlsFront&) = delete;

    [[nodiscard]] std::uint16_t port() const;
    // "https://127.0.0.1:PORT" followed by `path`.
    [[nodiscard]] std::string url(std::string_view path = "") const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace test_support
