/*
 * Answers the page's lighting commands. commands() builds the table of rows, and a row's handler
 * reads its inputs from the Invocation, asks deps.gate where it has one, and then works on the
 * database, the manager's handle or a blocking job. Changes to stored data are written first and
 * announced to the manager with a Reload afterwards. With the gate closed, the handlers that store
 * something and the preview refuse with feature_off, while the others that ask it give an empty or
 * null answer. The result of send is discarded, so a command still succeeds when the manager did
 * not take the message.
 */
#include "lighting/commands.h"

#include <nlohmann/json.hpp>

#include "db/db.h"
#include "lighting/discovery.h"
#include "lighting/manager/handle.h"
#include "lighting/manager/store.h"
#include "lighting/palette/auto_palette.h"
#include "runtime/async/async.h"
#include "runtime/command/invocation.h"

namespace lighting {

namespace {

using manager::LightingHandle;
using runtime::Answer;
using runtime::ArgType;
using runtime::Invocation;

runtime::args::Read<Theme> read_theme(const nlohmann::json& value) {
    return theme_from_json(value);
}

runtime::args::Read<CalibrationView> read_view(const nlohmann::json& value) {
    return calibration_view_from_json(value);
}

// Reads all entries or none: the first entry that fails ends the loop, and its error becomes the
// error of the whole argument. An empty array is accepted. Gains are not tested against their
// range here; calibration_set does that after asking the gate.
runtime::args::Read<std::vector<Correction>> read_corrections(const nlohmann::json& value) {
    if (!value.is_array()) {
        return std::unexpected(runtime::args::invalid_type(value, "a sequence"));
    }
    std::vector<Correction> corrections;
    corrections.reserve(value.size());
    for (const auto& entry : value) {
        auto correction = correction_from_json(entry);
        if (!correction) {
            return std::unexpected(std::move(correction.error()));
        }
        corrections.push_back(std::move(*correction));
    }
    return corrections;
}

runtime::Failure feature_off() {
    return runtime::refusal("feature_off");
}

// A closed gate and an empty calibration look the same to the page, since both give []. The
// database is looked up before the gate is asked, so a failure to get it is reported even with the
// gate closed.
Answer calibration_get(const Deps& deps, Invocation& call) {
    auto db = call.state<db::Db>("db");
    if (!db) {
        return std::unexpected(std::move(db.error()));
    }
    auto out = nlohmann::ordered_json::array();
    if (deps.gate()) {
        for (const auto& correction : load_calibration(**db)) {
            out.push_back(correction_to_json(correction));
        }
    }
    return out;
}

Answer calibration_set(const Deps& deps, Invocation& call) {
    auto read = runtime::inputs(call.state<db::Db>("db"), call.state<LightingHandle>("lighting"),
                                call.arg("corrections", read_corrections));
    if (!read) {
        return std::unexpected(std::move(read.error()));
    }
    auto& [db, handle, corrections] = *read;
    if (!deps.gate()) {
        return std::unexpected(feature_off());
    }
    // One gain outside the range refuses the whole list before anything is written. An empty list
    // passes this test and goes on to the store.
    if (!std::ranges::all_of(corrections, gains_in_range)) {
        return std::unexpected(runtime::refusal("invalid_calibration"));
    }
    // A failed write returns before the Reload, so the manager is not told to read again after a
    // change that was not stored.
    if (!store_calibration(*db, corrections)) {
        return std::unexpected(runtime::module_failure("db_error"));
    }
    (void)handle->send(manager::Reload{});
    return nullptr;
}

// A closed gate is answered with null, as a success, where calibration_set would refuse. The view
// argument may be left out, and the message is then still sent, with no view in it. Nothing is
// written to the database.
Answer calibrate(const Deps& deps, Invocation& call) {
    auto read = runtime::inputs(call.state<LightingHandle>("lighting"), call.optional_arg("view", read_view));
    if (!read) {
        return std::unexpected(std::move(read.error()));
    }
    auto& [handle, view] = *read;
    if (deps.gate()) {
        // Not checked here: the manager shows nothing for a colour that does not parse.
        (void)handle->send(manager::Calibrate{std::move(view)});
    }
    return nullptr;
}

Answer theme_get(const Deps& deps, Invocation& call) {
    auto read = runtime::inputs(call.state<db::Db>("db"), call.u32("appId"));
    if (!read) {
        return std::unexpected(std::move(read.error()));
    }
    auto& [db, app_id] = *read;
    nlohmann::ordered_json out;
    // The writer fills a named entry of an object, so a scratch object receives it and only the
    // entry's value is returned. A closed gate takes the same path as an app without a theme, and
    // the database is then not queried.
    json_write_opt_theme_entry(out, "theme", deps.gate() ? load_app_theme(*db, app_id) : std::nullopt);
    return out["theme"];
}

Answer theme_set(const Deps& deps, Invocation& call) {
    auto read = runtime::inputs(call.state<db::Db>("db"), call.state<LightingHandle>("lighting"),
                                call.u32("appId"), call.optional_arg("theme", read_theme));
    if (!read) {
        return std::unexpected(std::move(read.error()));
    }
    auto& [db, handle, app_id, theme] = *read;
    if (!deps.gate()) {
        return std::unexpected(feature_off());
    }
    // Only a theme that was given is checked. Without one the empty optional goes to
    // store_app_theme as it is, so the argument's absence is a valid request and not an error.
    if (theme && !theme_is_valid(*theme)) {
        return std::unexpected(runtime::refusal("invalid_theme"));
    }
    if (!store_app_theme(*db, app_id, theme)) {
        return std::unexpected(runtime::module_failure("db_error"));
    }
    (void)handle->send(manager::Reload{});
    return nullptr;
}

// Shows a theme without storing it: the message carries the theme itself, and no Reload is sent.
// The theme is required and must be valid, and both checks come before the manager hears of it.
Answer preview(const Deps& deps, Invocation& call) {
    auto read = runtime::inputs(call.state<LightingHandle>("lighting"), call.arg("theme", read_theme));
    if (!read) {
        return std::unexpected(std::move(read.error()));
    }
    auto& [handle, theme] = *read;
    if (!deps.gate()) {
        return std::unexpected(feature_off());
    }
    if (!theme_is_valid(theme)) {
        return std::unexpected(runtime::refusal("invalid_theme"));
    }
    (void)handle->send(manager::Preview{std::move(theme)});
    return nullptr;
}

// An omitted appId is passed on to the manager as an empty value, so leaving it out is a message
// of its own and not a skipped call. With the gate closed nothing is sent and the answer is still
// null.
Answer select(const Deps& deps, Invocation& call) {
    auto read = runtime::inputs(call.state<LightingHandle>("lighting"), call.optional_u32("appId"));
    if (!read) {
        return std::unexpected(std::move(read.error()));
    }
    auto& [handle, app_id] = *read;
    if (deps.gate()) {
        (void)handle->send(manager::Select{app_id});
    }
    return nullptr;
}

// Reports the manager's snapshot without asking the gate, so the page gets a status whether the
// feature is on or off.
Answer status(Invocation& call) {
    auto handle = call.state<LightingHandle>("lighting");
    if (!handle) {
        return std::unexpected(std::move(handle.error()));
    }
    return manager::status_to_json((*handle)->snapshot());
}

// Deps is taken by value because a coroutine keeps its parameters in its own frame: a reference
// could dangle if the row's closure went away during the co_await. The copy still refers to the
// same runtime and HTTP client.
boost::asio::awaitable<Answer> discover(Deps deps, Invocation /*call*/) {
    LightingDiscovery found;
    if (deps.gate()) {
        try {
            auto job = [] { return discover_sources(); };
            found = co_await deps.runtime.run_blocking(std::move(job));
        } catch (const std::exception&) {
            // A job that throws is reported as an empty discovery, the same answer as with the
            // gate closed, so the page does not see an error from here.
            found = LightingDiscovery{};
        }
    }
    co_return Answer(discovery_to_json(found));
}

boost::asio::awaitable<Answer> govee_key_set(Deps deps, Invocation call) {
    auto read = runtime::inputs(call.state<LightingHandle>("lighting"), call.optional_text("key"));
    if (!read) {
        co_return std::unexpected(std::move(read.error()));
    }
    auto& [handle, text] = *read;
    if (!deps.gate()) {
        co_return std::unexpected(feature_off());
    }
    // From here the key lives only as a Secret, which prints as a placeholder.
    std::optional<runtime::Secret> key;
    // An omitted key leaves the optional empty, and that empty optional still goes to
    // store_govee_key.
    if (text) {
        key.emplace(std::move(*text));
    }
    std::expected<void, std::string> stored;
    try {
        // Named: g++ 12 destroys a temporary lambda with captures inside a co_await expression twice.
        auto job = [key = std::move(key)]() mutable { return store_govee_key(std::move(key)); };
        stored = co_await deps.runtime.run_blocking(std::move(job));
    } catch (const std::exception&) {
        // Two kinds of failure stay apart: an exception from the blocking job becomes
        // govee_cloud_unreachable, while an error returned by store_govee_key becomes the refusal
        // with its own text, such as "unsupported". Neither sends a Reload.
        co_return std::unexpected(runtime::refusal("govee_cloud_unreachable"));
    }
    if (!stored) {
        co_return std::unexpected(runtime::refusal(stored.error()));
    }
    (void)handle->send(manager::Reload{});
    co_return Answer(nullptr);
}

// Answers an empty list without asking the gate or reading an argument.
boost::asio::awaitable<Answer> wallpaper_colors(Invocation /*call*/) {
    co_return Answer(nlohmann::ordered_json::array());
}

// The order decides which error wins: a bad appId is reported even with the gate closed, but the
// database is looked up only once the gate is open, so its absence cannot turn the closed gate's
// null into an error.
boost::asio::awaitable<Answer> auto_palette(Deps deps, Invocation call) {
    auto app_id = call.u32("appId");
    if (!app_id) {
        co_return std::unexpected(std::move(app_id.error()));
    }
    if (!deps.gate()) {
        co_return Answer(nullptr);
    }
    auto db = call.state<db::Db>("db");
    if (!db) {
        co_return std::unexpected(std::move(db.error()));
    }
    // The database handle and this record are locals of the coroutine's frame, so they stay alive
    // while the reply is awaited.
    const palette::AutoPaletteDeps palette_deps{**db, deps.http, deps.runtime};
    const auto colors = co_await palette::auto_palette_reply(palette_deps, true, *app_id);
    // No result becomes null, which the page can tell from an empty list of colours.
    co_return colors ? Answer(nlohmann::ordered_json(*colors)) : Answer(nullptr);
}

}  // namespace

// Each closure that needs deps holds its own copy, so the caller's Deps object may go away, but
// not what it refers to. The trailing true in an argument's entry stands on exactly those
// arguments that the handlers read with an optional_ call; change both together. Async handlers
// own their Invocation because they can outlast the call that starts them, while sync ones borrow
// it and finish before returning.
std::vector<runtime::CommandRow> commands(const Deps& deps) {
    using runtime::async_row;
    using runtime::sync_row;
    return {
        async_row("lighting_discover", "LightingDiscovery", kModule, {},
                  [deps](Invocation call) { return discover(deps, std::move(call)); }),
        async_row("lighting_govee_key_set", "null", kModule, {{"key", ArgType::text, true}},
                  [deps](Invocation call) { return govee_key_set(deps, std::move(call)); }),
        async_row("lighting_auto_palette", "string[] | null", kModule, {{"appId", ArgType::u32}},
                  [deps](Invocation call) { return auto_palette(deps, std::move(call)); }),
        async_row("lighting_wallpaper_colors", "string[]", kModule, {},
                  [](Invocation call) { return wallpaper_colors(std::move(call)); }),
        sync_row("lighting_calibration_get", "Correction[]", kModule, {},
                 [deps](Invocation& call) { return calibration_get(deps, call); }),
        sync_row("lighting_calibration_set", "null", kModule, {{"corrections", ArgType::record_list}},
                 [deps](Invocation& call) { return calibration_set(deps, call); }),
        sync_row("lighting_calibrate", "null", kModule, {{"view", ArgType::record, true}},
                 [deps](Invocation& call) { return calibrate(deps, call); }),
        sync_row("lighting_theme_get", "Theme | null", kModule, {{"appId", ArgType::u32}},
                 [deps](Invocation& call) { return theme_get(deps, call); }),
        sync_row("lighting_theme_set", "null", kModule,
                 {{"appId", ArgType::u32}, {"theme", ArgType::record, true}},
                 [deps](Invocation& call) { return theme_set(deps, call); }),
        sync_row("lighting_preview", "null", kModule, {{"theme", ArgType::record}},
                 [deps](Invocation& call) { return preview(deps, call); }),
        sync_row("lighting_select", "null", kModule, {{"appId", ArgType::u32, true}},
                 [deps](Invocation& call) { return select(deps, call); }),
        sync_row("lighting_status", "LightingStatus", kModule, {},
                 [](Invocation& call) { return status(call); }),
    };
}

}  // namespace lighting
