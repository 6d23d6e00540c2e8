/*
 * Builds the lighting manager's configuration from successive settings reads, so its parts are not
 * one snapshot.
 */
#include "settings/lighting_config.h"

#include <utility>

#include "lighting/manager/store.h"
#include "settings/store.h"

namespace settings {

lighting::manager::LightingConfig lighting_config(db::Db& db, const std::function<bool()>& gate) {
    lighting::manager::LightingConfig config;
    if (auto govee = get_lighting_govee_lights(db)) {
        config.govee_lights = std::move(*govee);
    }
    // The gate is tested before it is called because calling an empty std::function throws
    // std::bad_function_call.
    config.enabled = gate && gate() && get_bool_or_default(db, "lighting_enabled");
    if (auto names = get_lighting_sources(db)) {
        for (const auto& text : *names) {
            if (const auto source = lighting::source_from_name(text)) {
                config.sources.push_back(*source);
            }
        }
    }
    // The first test covers a failed read, the second an unset theme; both must hold before the
    // double dereference.
    if (auto theme = get_lighting_default_theme(db); theme && *theme && lighting::theme_is_valid(**theme)) {
        config.default_theme = std::move(**theme);
    }
    config.calibration = lighting::load_calibration(db);
    const auto trigger = get_choice(db, "lighting_trigger");
    config.trigger_big_screen = trigger && *trigger == "big_screen";
    return config;
}

}  // namespace settings
