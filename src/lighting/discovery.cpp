/*
 * Turns a discovery result into JSON, from the whole result through each source's report down to
 * its status, and answers the discovery and key calls with fixed results. The records are
 * ordered_json, so members come out in the order they are assigned; moving an assignment changes
 * the output.
 */
#include "lighting/discovery.h"

#include <nlohmann/json.hpp>

#include "runtime/text/json.h"

namespace lighting {

namespace {

// The reason member exists only for needs_action. The last branch takes whatever is left, so an
// alternative added to SourceStatus would read as not_installed until it gets a branch here.
nlohmann::ordered_json status_to_json(const SourceStatus& status) {
    nlohmann::ordered_json out;
    if (std::holds_alternative<Connected>(status)) {
        out["state"] = "connected";
    } else if (const auto* needs = std::get_if<NeedsAction>(&status)) {
        out["state"] = "needs_action";
        out["reason"] = needs->reason;
    } else {
        out["state"] = "not_installed";
    }
    return out;
}

nlohmann::ordered_json report_to_json(const SourceReport& report) {
    nlohmann::ordered_json out;
    out["source"] = name(report.source);
    out["status"] = status_to_json(report.status);
    out["devices"] = runtime::json::array_of(report.devices, [](const auto& device) {
        nlohmann::ordered_json entry;
        entry["id"] = device.id;
        entry["name"] = device.name;
        entry["led_count"] = device.led_count;
        entry["fans"] = device.fans;
        return entry;
    });
    return out;
}

}  // namespace

nlohmann::ordered_json discovery_to_json(const LightingDiscovery& discovery) {
    nlohmann::ordered_json out;
    out["supported"] = discovery.supported;
    // Made an array from the start, so that no sources gives [] and not null.
    auto sources = nlohmann::ordered_json::array();
    for (const auto& report : discovery.sources) {
        sources.push_back(report_to_json(report));
    }
    out["sources"] = std::move(sources);
    out["govee_groups"] = runtime::json::array_of(discovery.govee_groups, [](const auto& group) {
        nlohmann::ordered_json entry;
        entry["name"] = group.name;
        entry["members"] = group.members;
        return entry;
    });
    out["govee_lan"] = discovery.govee_lan;
    out["govee_key"] = discovery.govee_key;
    return out;
}

LightingDiscovery discover_sources() {
    return LightingDiscovery{};
}

std::expected<void, std::string> store_govee_key(std::optional<runtime::Secret> key) {
    // Destroys the Secret, if there is one, before the answer is built.
    key.reset();
    return std::unexpected("unsupported");
}

}  // namespace lighting
