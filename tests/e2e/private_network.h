#pragma once
// Whether this process runs in a private network: a namespace of its own where loopback is the only
// interface up, as tests/e2e/in-private-network.sh makes one. The real program runs only there, so the web
// engine's outside loads and the page's update check fail at once instead of leaving the machine.

namespace e2e {

inline constexpr const char* kPrivateNetworkNeeded =
    "runs the real program only in a private network: start it through tests/e2e/in-private-network.sh";

// True when loopback is up and no other interface is.
[[nodiscard]] bool network_is_private();

}  // namespace e2e
