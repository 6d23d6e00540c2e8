/*
 * Runs the page's check, download and install commands as tasks and keeps their order through one
 * updater session. Each step begins on the GUI thread, where the session may refuse it, does its
 * slow work in a task of the group, and posts back to the GUI thread to finish the session step
 * and answer the page. The tasks share the Shared object and not the plugin, so they can outlive
 * it; clearing its app pointer cuts them off from the app.
 */
#include "framework/plugins/updater.h"

#include <cstdlib>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

#include "framework/app.h"
#include "platform/update_install.h"
#include "runtime/async/async.h"
#include "runtime/async/task_group.h"
#include "runtime/command/dispatch_texts.h"
#include "runtime/http/http_client.h"
#include "updater/client.h"
#include "updater/install.h"
#include "updater/session.h"

namespace framework::plugins {

namespace {

// Gives JSON text; a plain message becomes a quoted string. Invalid UTF-8 is replaced, where a
// plain dump() would throw.
std::string json_text(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void reject(const runtime::CommandResponder& responder, const updater::UpdaterError& error) {
    responder.reject(json_text(updater::error_message(error)));
}

// The group refuses steps once its owner has stopped it, at the exit: the call is answered as the
// dispatcher answers a call it can no longer run.
void reject_unstarted(const runtime::CommandResponder& responder) {
    responder.reject(json_text(runtime::texts::kInternalError));
}

#ifdef LUMENHAVEN_TEST_BRIDGE
std::optional<std::string> environment(const char* name) {
    // Read once while the plugin is built at start-up, before other threads touch the environment.
    const char* value = std::getenv(name);
    // A variable that is set but empty gives an empty string, not nullopt.
    return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}
#endif

}  // namespace

// What the plugin's running steps share with it. `session` is touched only on the GUI thread (in handle()
// and in tasks posted through to_gui); `mutex` guards `app`, which is cleared at the final exit so that
// steps finishing later reach nothing.
struct Updater::Shared {
    Shared(runtime::Runtime& rt, runtime::HttpClient& http, runtime::TaskGroup& steps, Options options)
        : runtime(rt),
          client(http, options.settings, options.current_version, options.platform_key),
          target(std::move(options.target)),
          tasks(steps) {}

    // Posts under the lock, so the app pointer cannot be cleared between the test and the call.
    // Once it is null the task is dropped: the session is not advanced and the page gets no answer
    // from it.
    void to_gui(std::function<void()> task) {
        std::lock_guard lock(mutex);
        if (app != nullptr) {
            app->post(std::move(task));
        }
    }
    // Called from the download's sink and passed straight to the app, without a detour through
    // to_gui(), because it does not touch the session.
    void emit(std::string payload) {
        std::lock_guard lock(mutex);
        if (app != nullptr) {
            app->emit(std::string(kDownloadEvent), std::move(payload));
        }
    }

    runtime::Runtime& runtime;
    updater::Client client;
    const std::filesystem::path target;
    updater::Session session;
    std::mutex mutex;
    // Null until on_start() and again after on_exit() or the destructor.
    App* app = nullptr;
    // The check, download and install steps under way; the group's owner stops and joins them.
    runtime::TaskGroup& tasks;
};

std::expected<Updater::Options, std::string> Updater::options_for_this_program(
    const nlohmann::ordered_json& context_entry, std::string current_version) {
    // Bad settings end the call here with a readable text. A program file that cannot be found
    // does not: target then stays empty and the options are still returned.
    auto settings = updater::settings_from(context_entry);
    if (!settings) {
        return std::unexpected(updater::error_message(settings.error()));
    }
#ifdef LUMENHAVEN_TEST_BRIDGE
    *settings = updater::with_test_override(std::move(*settings), {environment("LUMENHAVEN_UPDATER_URL"),
                                                                   environment("LUMENHAVEN_UPDATER_PUBKEY")});
#endif
    Options options;
    options.settings = std::move(*settings);
    options.current_version = std::move(current_version);
    options.platform_key = std::string(platform::update_platform_key());
    // Resolved now: once an install has renamed the new file over it, the old path is all that names it.
    if (auto target = platform::update_target()) {
        options.target = std::move(*target);
    }
    return options;
}

Updater::Updater(runtime::Runtime& runtime, runtime::HttpClient& http, runtime::TaskGroup& tasks,
                 Options options)
    : shared_(std::make_shared<Shared>(runtime, http, tasks, std::move(options))) {}

Updater::~Updater() {
    // Covers a plugin destroyed without on_exit(). Taking the lock waits for a step that is just
    // using the app.
    std::lock_guard lock(shared_->mutex);
    shared_->app = nullptr;
}

bool Updater::on_start(App& app) {
    std::lock_guard lock(shared_->mutex);
    shared_->app = &app;
    return true;
}

void Updater::on_exit(App& /*app*/) {
    std::lock_guard lock(shared_->mutex);
    shared_->app = nullptr;
}

bool Updater::handle(std::string_view command, const nlohmann::json& args, Window& /*window*/,
                     const runtime::CommandResponder& responder) {
    if (command == "check") {
        check(responder);
    } else if (command == "download") {
        download(args, responder, false);
    } else if (command == "install") {
        install(responder);
    } else if (command == "download_and_install") {
        download(args, responder, true);
    } else {
        return false;
    }
    return true;
}

void Updater::check(const runtime::CommandResponder& responder) {
    // The session is asked before anything is spawned, so a refused check is answered at once and
    // starts no request.
    if (auto started = shared_->session.begin_check(); !started) {
        reject(responder, started.error());
        return;
    }
    const bool started =
        shared_->tasks.spawn([shared = shared_, responder]() -> boost::asio::awaitable<void> {
            auto result = co_await shared->client.check();
            // The result moves into a GUI task because the session has no lock of its own and
            // belongs to that thread.
            shared->to_gui([shared, responder, result = std::move(result)] {
                // The session is advanced before the page is answered, so a command that the page
                // sends on hearing the answer meets the new state.
                shared->session.finish_check(result);
                if (!result) {
                    // The result has two layers: an error, or a success that may be empty. An
                    // empty success means there is no update and resolves with null; otherwise the
                    // double dereference reaches the update itself.
                    reject(responder, result.error());
                } else if (!*result) {
                    responder.resolve("null");
                } else {
                    responder.resolve(json_text(updater::update_record(**result)));
                }
            });
        });
    if (!started) {
        reject_unstarted(responder);
    }
}

void Updater::download(const nlohmann::json& args, const runtime::CommandResponder& responder,
                       bool then_install) {
    // Stays nullopt unless args holds a string, so {"version": "1.2.0"} passes 1.2.0 to the
    // session and {} passes no version.
    std::optional<std::string> version;
    if (const auto it = args.find("version"); it != args.end() && it->is_string()) {
        version = it->get<std::string>();
    }
    auto update = shared_->session.begin_download(version);
    if (!update) {
        reject(responder, update.error());
        return;
    }
    const bool started =
        shared_->tasks.spawn([shared = shared_, responder, then_install,
                              update = std::move(*update)]() mutable -> boost::asio::awaitable<void> {
            // The sink holds its own reference to the shared state, so progress can be reported
            // even after the plugin is gone.
            auto sink = [shared](const updater::DownloadEvent& event) {
                shared->emit(json_text(updater::download_event_payload(event)));
            };
            auto verified = co_await shared->client.download(std::move(update), std::move(sink));
            shared->to_gui([shared, responder, then_install, verified = std::move(verified)]() mutable {
                // The error is copied out first, since finish_download() takes the result by move
                // and it must not be read afterwards.
                const std::optional<updater::UpdaterError> failed =
                    verified ? std::nullopt : std::optional(verified.error());
                shared->session.finish_download(std::move(verified));
                if (failed) {
                    reject(responder, *failed);
                } else if (!then_install) {
                    responder.resolve("null");
                } else {
                    // Runs in the same GUI task as finish_download(), so no other command from the
                    // page can come between the two steps. The page gets one answer, from the
                    // install step, or an earlier rejection if the download failed.
                    Updater::install_now(shared, responder);
                }
            });
        });
    if (!started) {
        reject_unstarted(responder);
    }
}

void Updater::install(const runtime::CommandResponder& responder) {
    install_now(shared_, responder);
}

// Static and given the shared state, because the download's GUI task calls it without a plugin
// pointer. Must run on the GUI thread, as it touches the session at once.
void Updater::install_now(const std::shared_ptr<Shared>& shared, const runtime::CommandResponder& responder) {
    // Fails when the session allows no install now; the page then gets that error and no file is
    // written.
    auto artifact = shared->session.begin_install();
    if (!artifact) {
        reject(responder, artifact.error());
        return;
    }
    const bool started = shared->tasks.spawn(
        [shared, responder, artifact = std::move(*artifact)]() -> boost::asio::awaitable<void> {
            // Writing and flushing tens of megabytes blocks; it goes to the blocking pool.
            auto job = [shared, artifact] { return updater::install(*artifact, shared->target); };
            auto installed = co_await shared->runtime.run_blocking(std::move(job));
            shared->to_gui([shared, responder, installed = std::move(installed)] {
                // As in the other steps, the session learns the outcome before the page does, on
                // failure as well as on success.
                shared->session.finish_install(installed);
                if (installed) {
                    responder.resolve("null");
                } else {
                    reject(responder, installed.error());
                }
            });
        });
    if (!started) {
        reject_unstarted(responder);
    }
}

}  // namespace framework::plugins
