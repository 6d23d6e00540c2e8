#pragma once
// Debian's chromium, headless, showing one local page with its DevTools endpoint on 127.0.0.1: the real
// debugging protocol for tests of clients that speak it. A private profile; stopped and reaped at the end.

#include <cstdint>
#include <filesystem>
#include <string>

#include <sys/types.h>

namespace test_support {

class HeadlessChromium {
  public:
    // Starts chromium on `page` with its profile in `profile_dir`; port() is 0 when it did not come up.
    HeadlessChromium(const std::filesystem::path& page, const std::filesystem::path& profile_dir);
    // Terminates the browser and waits for it.
    ~HeadlessChromium();
    HeadlessChromium(const HeadlessChromium&) = delete;
    HeadlessChromium& operator=(const HeadlessChromium&) = delete;

    [[nodiscard]] std::uint16_t port() const { return port_; }
    // "http://127.0.0.1:PORT".
    [[nodiscard]] std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  private:
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace test_support
