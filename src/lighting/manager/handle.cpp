/*
 * Renders the manager's published status as JSON for readers outside it, and queues a Reload on
 * the managed handle if there is one.
 */
#include "lighting/manager/handle.h"

#include <nlohmann/json.hpp>

#include "runtime/command/managed_state.h"
#include "runtime/text/json.h"

namespace lighting::manager {

// The ordered type keeps keys in the order they are assigned, so moving a statement here changes
// the output. An absent `active`, `app_id` or `color` is written as an explicit null.
nlohmann::ordered_json status_to_json(const LightingStatus& status) {
    nlohmann::ordered_json out;
    out["active"] = status.active ? nlohmann::ordered_json(*status.active) : nlohmann::ordered_json(nullptr);
    out["app_id"] = status.app_id ? nlohmann::ordered_json(*status.app_id) : nlohmann::ordered_json(nullptr);
    json_write_opt_theme_entry(out, "theme", status.theme);
    out["color"] = status.color ? nlohmann::ordered_json(*status.color) : nlohmann::ordered_json(nullptr);
    // Starts as an array so that no sources gives [], where an untouched JSON value would be null.
    auto sources = nlohmann::ordered_json::array();
    for (const auto source : status.sources) {
        sources.push_back(name(source));
    }
    out["sources"] = std::move(sources);
    out["problems"] = runtime::json::array_of(status.problems, [](const auto& problem) {
        nlohmann::ordered_json entry;
        entry["source"] = name(problem.source);
        entry["reason"] = problem.reason;
        return entry;
    });
    return out;
}

void send_reload(runtime::ManagedStates& states) {
    if (auto handle = states.get<LightingHandle>()) {
        (void)handle->send(Reload{});
    }
}

}  // namespace lighting::manager
