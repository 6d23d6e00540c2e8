/*
 * Connects the background and log folder commands to the settings module. Each command takes what
 * it needs from the invocation, returns early with that error if an input is missing, and passes a
 * directory resolver on to the settings function. Failures from there become refusals.
 */
#include "commands/background_commands.h"

#include "db/db.h"
#include "lib/invocation.h"
#include "platform/opener.h"
#include "platform/paths.h"
#include "settings/backgrounds.h"

namespace commands {

namespace {

// The lambda holds a reference to the call, so the resolver must not be used after the invocation
// ends. The directory is looked up when the resolver is run, not when it is made.
settings::AppDataDirResolver resolver(const lib::Invocation& call) {
    return [&call]() -> std::expected<std::filesystem::path, std::string> {
        auto dir = platform::app_data_dir(call.app().identifier());
        if (!dir) {
            return std::unexpected(std::string(platform::path_error_message(dir.error())));
        }
        return *dir;
    };
}

// The settings module has recorded the failure already; the text only rejects.
lib::Answer done(const std::expected<void, std::string>& result) {
    if (!result) {
        return std::unexpected(lib::refusal(result.error()));
    }
    return nullptr;
}

}  // namespace

lib::Answer theme_background_set_custom(lib::Invocation& call) {
    const auto db = call.state<db::Db>("db");
    if (!db) {
        return std::unexpected(db.error());
    }
    const auto path = call.text("path");
    if (!path) {
        return std::unexpected(path.error());
    }
    return done(settings::theme_background_set_custom(resolver(call), **db, *path));
}

lib::Answer theme_background_clear(lib::Invocation& call) {
    const auto db = call.state<db::Db>("db");
    if (!db) {
        return std::unexpected(db.error());
    }
    return done(settings::theme_background_clear(resolver(call), **db));
}

lib::Answer theme_background_path(lib::Invocation& call) {
    const auto db = call.state<db::Db>("db");
    if (!db) {
        return std::unexpected(db.error());
    }
    const auto path = settings::theme_background_path(resolver(call), **db);
    if (!path) {
        return std::unexpected(lib::refusal(path.error()));
    }
    // The outer layer is failure, already handled above; the inner one is whether a background
    // exists, so having none answers null and not an error.
    return *path ? nlohmann::ordered_json(**path) : nlohmann::ordered_json(nullptr);
}

lib::Answer error_log_reveal(lib::Invocation& call) {
    platform::Opener* opener = call.services().opener;
    const settings::FolderOpener open_folder =
        [opener](const std::filesystem::path& folder) -> std::expected<void, std::string> {
        // Checked when the folder is about to be opened, so a missing opener is reported the same
        // way as a failed open.
        if (opener == nullptr) {
            return std::unexpected(std::string("no system opener"));
        }
        auto opened = opener->open(folder.string());
        if (!opened) {
            return std::unexpected(opened.error().message);
        }
        return {};
    };
    return done(settings::error_log_reveal(resolver(call), open_folder));
}

}  // namespace commands
