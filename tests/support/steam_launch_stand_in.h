#pragma once
// A real process that looks like a game under Steam's launch wrapper: a shell whose command line carries
// "SteamLaunch", "AppId=<id>" and "--", waiting on its input. Ending the input ends it; the destructor does
// that and reaps it.

#include <cstdint>
#include <optional>

#include <sys/types.h>

#include "platform/fd.h"

namespace test_support {

class SteamLaunchStandIn {
  public:
    // Runs as `owner` when given (the caller must be root), else as the caller.
    explicit SteamLaunchStandIn(std::uint32_t app_id, std::optional<uid_t> owner = std::nullopt);
    ~SteamLaunchStandIn();
    SteamLaunchStandIn(const SteamLaunchStandIn&) = delete;
    SteamLaunchStandIn& operator=(const SteamLaunchStandIn&) = delete;

    [[nodiscard]] bool started() const { return pid_ > 0; }
    // Ends the stand-in and gives its wait status, or none when it never started.
    std::optional<int> end();

  private:
    pid_t pid_ = -1;
    platform::Fd input_;
};

}  // namespace test_support
