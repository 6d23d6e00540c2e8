#include "commands/settings_commands.h"

#include "lib/invocation.h"
#include "runtime/json.h"
#include "settings/commands.h"

namespace commands {

lib::Answer settings_get(lib::Invocation& call) {
    const auto db = call.state<db::Db>("db");
    if (!db) {
        return std::unexpected(db.error());
    }
    const auto text = settings::settings_get(**db);
    if (!text) {
        return std::unexpected(lib::module_failure(std::string(settings::error_code(text.error()))));
    }
    // The module gives the object as text; keep its member order.
    auto value = runtime::json::parse_ordered(*text);
    if (!value) {
        return std::unexpected(lib::module_failure("internal_error"));
    }
    return std::move(*value);
}

lib::Answer settings_set(lib::Invocation& call) {
    // The application handle comes first; it cannot fail.
    const auto db = call.state<db::Db>("db");
    if (!db) {
        return std::unexpected(db.error());
    }
    const auto key = call.text("key");
    if (!key) {
        return std::unexpected(key.error());
    }
    const auto value = call.text("value");
    if (!value) {
        return std::unexpected(value.error());
    }
    settings::SetEffects effects;
    effects.autostart = call.services().autostart;
    effects.record = [&call](std::string_view code, std::string_view module) { call.record(code, module); };
    // The lighting manager's reload joins here once lighting exists.
    const auto stored = settings::settings_set(**db, *key, *value, effects);
    if (!stored) {
        return std::unexpected(lib::module_failure(std::string(settings::error_code(stored.error()))));
    }
    return nullptr;
}

}  // namespace commands
