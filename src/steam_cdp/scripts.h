#pragma once
// The scripts run inside the Steam client: the template that finds the client's downloads store and binds
// `store` and `clientId` for a command's body, and the bodies themselves.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "steam_cdp/error.h"

namespace steam_cdp {

// Finds the downloads store in the client's web bundle (cached on the window); null when there is none.
// Compiled in from store_locator.js.
extern const std::string_view kStoreLocator;
// Reads the queue and the overview of the download being shown. Compiled in from downloads.js.
extern const std::string_view kDownloadsScript;

// One expression: the locator, then `body` with `store` and `clientId` bound, or {missing: true} when the
// store was not found. Built by concatenation, since bodies hold braces of their own.
[[nodiscard]] std::string store_script(std::string_view body);

// Resumes the updates of `app_ids` in order ("[]" resumes none but still needs the store).
[[nodiscard]] std::string update_start_body(std::span<const std::uint32_t> app_ids);
[[nodiscard]] std::string update_pause_body(std::uint32_t app_id);

// StoreMissing for the template's {missing: true}; any other value passes, null included.
[[nodiscard]] std::expected<nlohmann::json, SteamCdpError> check_store_present(nlohmann::json value);

}  // namespace steam_cdp
