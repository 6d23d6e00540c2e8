/*
 * Builds, as text, the JavaScript run in the Steam client and recognises its answer for a store
 * that was not found. A body is a run of statements ending in a return; store_script sets it
 * inside a function where its names are bound, so that return becomes the value of the whole
 * expression, which check_store_present then examines.
 */
#include "steam_cdp/scripts.h"

namespace steam_cdp {

std::string store_script(std::string_view body) {
    std::string script = "(() => { const store = ";
    script += kStoreLocator;
    script +=
        "; if (!store) return { missing: true }; const clientId = store.CurrentViewingRemoteClientID ?? "
        "'0'; ";
    script += body;
    script += " })()";
    return script;
}

std::string update_start_body(std::span<const std::uint32_t> app_ids) {
    std::string list = "[";
    for (std::size_t i = 0; i < app_ids.size(); ++i) {
        if (i > 0) {
            list += ",";
        }
        list += std::to_string(app_ids[i]);
    }
    list += "]";
    return "for (const id of " + list + ") SteamClient.Downloads.ResumeAppUpdate(id, clientId); return true;";
}

std::string update_pause_body(std::uint32_t app_id) {
    return "SteamClient.Downloads.PauseAppUpdate(" + std::to_string(app_id) + ", clientId); return true;";
}

std::expected<nlohmann::json, SteamCdpError> check_store_present(nlohmann::json value) {
    if (value.is_object()) {
        const auto missing = value.find("missing");
        // Only a boolean true counts; get<bool> throws on other types, so is_boolean has to come
        // first.
        if (missing != value.end() && missing->is_boolean() && missing->get<bool>()) {
            return std::unexpected(SteamCdpError{SteamCdpError::Kind::StoreMissing});
        }
    }
    return value;
}

}  // namespace steam_cdp
