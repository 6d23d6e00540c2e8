#pragma once
// The lighting feature gate.

#include <span>
#include <string>

namespace lighting {

// True when some entry of the account's enabled features is exactly "lighting". The caller hands in the
// list as it stands now; nothing keeps the answer, so every call asks again.
[[nodiscard]] bool feature_enabled(std::span<const std::string> enabled_features);

}  // namespace lighting
