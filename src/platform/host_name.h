#pragma once
// The name this machine gives itself on the network.

#include <string>

namespace platform {

// The system's node name; empty when the system does not tell it.
[[nodiscard]] std::string host_name();

}  // namespace platform
