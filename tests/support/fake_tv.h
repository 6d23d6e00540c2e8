#pragma once
// A television's control port for tests, on its own address of 127.0.0.0/8 and its own I/O thread: device
// information, the apps list and the launch of our channel, answered as scripted; or a listener that
// accepts connections at the kernel and never answers.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct TvScript {
    std::string device_info;
    // None: the apps request is cut off without a reply.
    std::optional<std::string> apps;
    unsigned launch_status = 200;
    // Listens but never accepts: every request to it runs into the client's time limit.
    bool silent = false;
};

struct TvLaunch {
    std::string method;
    std::string target;
    std::optional<std::string> content_length;
    std::string body;
};

class FakeTv {
  public:
    // Binds `address`:`port` at once; fails the test when it cannot.
    FakeTv(const std::string& address, std::uint16_t port, TvScript script);
    ~FakeTv();
    FakeTv(const FakeTv&) = delete;
    FakeTv& operator=(const FakeTv&) = delete;

    [[nodiscard]] std::vector<TvLaunch> launches() const;

    class Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

// A listener that never answers.
[[nodiscard]] inline TvScript silent_tv() {
    TvScript script;
    script.silent = true;
    return script;
}
// A television that answers every launch with `status`.
[[nodiscard]] inline TvScript launching(unsigned status) {
    TvScript script;
    script.launch_status = status;
    return script;
}
// A television that answers its two queries with these bodies.
[[nodiscard]] inline TvScript answering(std::string device_info, std::optional<std::string> apps) {
    TvScript script;
    script.device_info = std::move(device_info);
    script.apps = std::move(apps);
    return script;
}

// A /query/device-info body with the given names (none leaves the element out).
[[nodiscard]] std::string device_info(const std::optional<std::string>& user_name,
                                      const std::optional<std::string>& friendly_name,
                                      const std::string& model);
// A /query/apps body listing our channel as the development app.
[[nodiscard]] std::string apps_with_channel(const std::string& text = "Lumenhaven");

}  // namespace test_support
