/*
 * Connects the two settings commands to the command runtime. Each body fetches the database and
 * its inputs from the invocation, returns the first error it meets, and hands the work to the
 * settings functions. Their errors become module failures carrying an error code.
 */
#include "settings/command_rows.h"

#include "lighting/manager/handle.h"
#include "runtime/command/invocation.h"
#include "runtime/text/json.h"
#include "settings/commands.h"

namespace settings {

std::vector<runtime::CommandRow> commands(const Deps& deps) {
    using runtime::ArgType;
    return {
        runtime::sync_row("settings_get", "SettingsRecord", kModule, {}, settings_get_command),
        runtime::sync_row("settings_set", "null", kModule, {{"key", ArgType::text}, {"value", ArgType::text}},
                          [deps](runtime::Invocation& call) { return settings_set_command(deps, call); }),
    };
}

runtime::Answer settings_get_command(runtime::Invocation& call) {
    const auto db = call.state<db::Db>("db");
    if (!db) {
        return std::unexpected(db.error());
    }
    const auto text = settings_get(**db);
    if (!text) {
        return std::unexpected(runtime::module_failure(std::string(error_code(text.error()))));
    }
    // The module gives the object as text; keep its member order.
    auto value = runtime::json::parse_ordered(*text);
    if (!value) {
        // Text that does not parse came from settings_get itself and not from the caller's input,
        // hence an internal error.
        return std::unexpected(runtime::module_failure("internal_error"));
    }
    return std::move(*value);
}

runtime::Answer settings_set_command(const Deps& deps, runtime::Invocation& call) {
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
    // The lambdas capture call by reference, so effects must not outlive this invocation;
    // settings_set uses them before it returns.
    SetEffects effects;
    effects.autostart = &deps.autostart;
    effects.record = [&call](std::string_view code, std::string_view module) { call.record(code, module); };
    effects.reload_lighting = [&call] { lighting::manager::send_reload(call.app().states()); };
    const auto stored = settings_set(**db, *key, *value, effects);
    if (!stored) {
        return std::unexpected(runtime::module_failure(std::string(error_code(stored.error()))));
    }
    // A null answer, matching the "null" result type in the row.
    return nullptr;
}

}  // namespace settings
