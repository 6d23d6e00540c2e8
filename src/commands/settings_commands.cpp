/*
 * Answers two commands by taking the database from the call, running the settings module on it and
 * turning that module's error into a failure answer that carries its code. Errors from reading the
 * state or an input are passed on unchanged. Storing also hands the module a set of effects,
 * through which it reaches autostart, the call's record and the lighting reload.
 */
#include "commands/settings_commands.h"

#include "lighting/manager/handle.h"
#include "runtime/invocation.h"
#include "runtime/json.h"
#include "settings/commands.h"

namespace commands {

runtime::Answer settings_get(runtime::Invocation& call) {
    const auto db = call.state<db::Db>("db");
    if (!db) {
        return std::unexpected(db.error());
    }
    const auto text = settings::settings_get(**db);
    if (!text) {
        return std::unexpected(runtime::module_failure(std::string(settings::error_code(text.error()))));
    }
    // The module gives the object as text; keep its member order.
    auto value = runtime::json::parse_ordered(*text);
    if (!value) {
        // Stored text that does not parse is reported under a fixed code; the parser's own error
        // is dropped.
        return std::unexpected(runtime::module_failure("internal_error"));
    }
    return std::move(*value);
}

runtime::Answer settings_set(const Deps& deps, runtime::Invocation& call) {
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
    effects.autostart = &deps.autostart;
    // Both lambdas hold the call by reference, so effects must not be used after this function
    // returns.
    effects.record = [&call](std::string_view code, std::string_view module) { call.record(code, module); };
    effects.reload_lighting = [&call] { lighting::manager::send_reload(call.app().states()); };
    const auto stored = settings::settings_set(**db, *key, *value, effects);
    if (!stored) {
        return std::unexpected(runtime::module_failure(std::string(settings::error_code(stored.error()))));
    }
    return nullptr;
}

}  // namespace commands
