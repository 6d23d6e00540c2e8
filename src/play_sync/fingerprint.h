#pragma once
// The fingerprint of a machine report: SipHash-1-3 with an all-zero key over the report's fields, so an
// unchanged machine is recognised without keeping its last report.

#include <cstdint>
#include <string>
#include <string_view>

#include "morvaine_api/records.h"

namespace play_sync {

// SipHash-1-3 (one compression round per block, three finalization rounds) with a 128-bit zero key.
[[nodiscard]] std::uint64_t siphash13_zero_key(std::string_view bytes);

// The hash of: name, 0xFF, platform, 0xFF, version, 0xFF, then per game its app id (4 bytes) and last
// played (8 bytes), little-endian. Neither the game count nor the client id is hashed.
[[nodiscard]] std::uint64_t fingerprint(const morvaine_api::MachineReport& report);

}  // namespace play_sync
