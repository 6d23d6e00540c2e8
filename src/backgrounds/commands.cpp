/*
 * Exposes the image and log-folder operations as command rows and converts between the call's JSON
 * world and the module's plain results. A body takes the state and arguments it needs from the
 * invocation first and hands a failed lookup back unchanged, before any work starts. The copy and
 * the folder opening are coroutines that pass a job to the blocking pool and resume with its
 * result, while clearing and reading the path run directly in the call. Results without a value go
 * through done; the path command maps its own, since its success carries data.
 */
#include "backgrounds/commands.h"

#include "backgrounds/backgrounds.h"
#include "db/db.h"
#include "error_log/error_log.h"
#include "platform/opener.h"
#include "platform/paths.h"
#include "runtime/async/async.h"
#include "runtime/command/invocation.h"
#include "settings/error.h"

namespace backgrounds {

namespace {

// The application handle outlives every call, also the blocking jobs that use the resolver.
AppDataDirResolver resolver(runtime::AppHandle& app) {
    // Holds only a reference to the handle, so copying the resolver into a job is cheap. The
    // directory is looked up at each call of the resolver, on the thread that calls it, not when
    // the resolver is made.
    return [&app]() -> std::expected<std::filesystem::path, std::string> {
        auto dir = platform::app_data_dir(app.identifier());
        if (!dir) {
            return std::unexpected(std::string(platform::path_error_message(dir.error())));
        }
        return *dir;
    };
}

// The backgrounds module has recorded the failure already; the text only rejects.
runtime::Answer done(const std::expected<void, std::string>& result) {
    if (!result) {
        return std::unexpected(runtime::refusal(result.error()));
    }
    // A JSON null, which is the "null" result type the rows declare.
    return nullptr;
}

}  // namespace

std::vector<runtime::CommandRow> commands(const Deps& deps) {
    using runtime::ArgType;
    using runtime::async_row;
    using runtime::Invocation;
    using runtime::sync_row;
    // The bodies record their own failures (settings_store, background_store, app, error_log); the rows'
    // module text is for an exception that escapes.
    return {
        async_row(
            "theme_background_set_custom", "null", settings::kModule, {{"path", ArgType::text}},
            [deps](Invocation call) { return theme_background_set_custom_command(deps, std::move(call)); }),
        sync_row("theme_background_clear", "null", settings::kModule, {}, theme_background_clear_command),
        sync_row("theme_background_path", "string | null", settings::kModule, {},
                 theme_background_path_command),
        async_row("error_log_reveal", "null", error_log::kModule, {},
                  [deps](Invocation call) { return error_log_reveal_command(deps, std::move(call)); }),
    };
}

boost::asio::awaitable<runtime::Answer> theme_background_set_custom_command(Deps deps,
                                                                            runtime::Invocation call) {
    const auto db = call.state<db::Db>("db");
    if (!db) {
        co_return std::unexpected(db.error());
    }
    const auto path = call.text("path");
    if (!path) {
        co_return std::unexpected(path.error());
    }
    // The job runs on another thread, so it takes its own copies of the database handle and the
    // path and leaves only the application handle by reference, inside the resolver.
    auto copy = [resolve = resolver(call.app()), db = *db, path = *path] {
        return theme_background_set_custom(resolve, *db, path);
    };
    const auto copied = co_await deps.runtime.run_blocking(std::move(copy));
    co_return done(copied);
}

runtime::Answer theme_background_clear_command(runtime::Invocation& call) {
    const auto db = call.state<db::Db>("db");
    if (!db) {
        return std::unexpected(db.error());
    }
    // The first star unwraps the lookup's result, the second the handle it holds.
    return done(theme_background_clear(resolver(call.app()), **db));
}

runtime::Answer theme_background_path_command(runtime::Invocation& call) {
    const auto db = call.state<db::Db>("db");
    if (!db) {
        return std::unexpected(db.error());
    }
    const auto path = theme_background_path(resolver(call.app()), **db);
    if (!path) {
        return std::unexpected(runtime::refusal(path.error()));
    }
    // The outer layer was a failure, handled above; the inner one is a normal absence. With no
    // custom background the call therefore succeeds with null and is not rejected.
    return *path ? nlohmann::ordered_json(**path) : nlohmann::ordered_json(nullptr);
}

boost::asio::awaitable<runtime::Answer> error_log_reveal_command(Deps deps, runtime::Invocation call) {
    // The opener's wait ends at a stop of the call; the folder is opened all the same.
    auto reveal = [resolve = resolver(call.app()), &opener = deps.opener](const std::stop_token& stop) {
        // Fits the opener to the module's FolderOpener: the folder goes in as a string and an
        // error is reduced to its message. The stop token is borrowed from the running job, so
        // this function must not be kept after it.
        const FolderOpener open_folder =
            [&opener, &stop](const std::filesystem::path& folder) -> std::expected<void, std::string> {
            auto opened = opener.open(folder.string(), stop);
            if (!opened) {
                return std::unexpected(opened.error().message);
            }
            return {};
        };
        // One token reaches the opener, the reveal body and unless_stopped, so all of them judge
        // the same stop.
        return runtime::unless_stopped(error_log_reveal(resolve, open_folder, stop), stop);
    };
    const auto revealed = co_await deps.runtime.run_blocking(std::move(reveal));
    co_return done(revealed);
}

}  // namespace backgrounds
