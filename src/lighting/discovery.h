#pragma once
// What the lighting settings page learns about devices on this computer, and the Govee cloud key. No device
// family or cloud service is driven by this build: discovery finds nothing and no key can be stored.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "lighting/theme.h"
#include "runtime/crypto/secret.h"

namespace lighting {

struct Connected {};
struct NeedsAction {
    std::string reason;
};
struct NotInstalled {};
using SourceStatus = std::variant<Connected, NeedsAction, NotInstalled>;

struct DiscoveredDevice {
    std::string id;
    std::string name;
    std::uint32_t led_count = 0;
    std::vector<std::uint32_t> fans;
};

struct SourceReport {
    LightingSource source = LightingSource::icue;
    SourceStatus status;
    std::vector<DiscoveredDevice> devices;
};

struct GoveeGroup {
    std::string name;
    std::vector<std::string> members;
};

struct LightingDiscovery {
    bool supported = false;
    std::vector<SourceReport> sources;
    std::vector<GoveeGroup> govee_groups;
    std::vector<std::string> govee_lan;
    bool govee_key = false;
};

// {"supported","sources","govee_groups","govee_lan","govee_key"}, members of each record in their order.
[[nodiscard]] nlohmann::ordered_json discovery_to_json(const LightingDiscovery& discovery);

// Blocking. The device families this computer offers: none in this build.
[[nodiscard]] LightingDiscovery discover_sources();

// Blocking. Keeps the Govee cloud key; this build has nowhere to keep it, so the key is dropped unread and
// the answer is "unsupported".
[[nodiscard]] std::expected<void, std::string> store_govee_key(std::optional<runtime::Secret> key);

}  // namespace lighting
