#pragma once
// The composition root of the running program: owns the async runtime, the application handle, the
// system services and the dispatcher, and wires them into the framework's builder as its plugins and
// hooks. Members are declared in dependency order; the exit stops them in reverse.

#include <chrono>
#include <expected>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "account/features.h"
#include "auth/openid.h"
#include "framework/app.h"
#include "keychain/key_store.h"
#include "lib/long_lived.h"
#include "lib/qt/app_handle_qt.h"
#include "lib/start_reads.h"
#include "metadata/region.h"
#include "morvaine_api/api_key.h"
#include "runtime/async/async.h"
#include "runtime/async/component.h"
#include "runtime/async/reaper.h"
#include "runtime/async/task_group.h"
#include "runtime/command/dispatcher.h"
#include "runtime/http/endpoints.h"
#include "runtime/http/http_client.h"
#include "steam_api/web.h"
#include "window_state/watcher.h"

namespace framework::plugins {
class SingleInstance;
class WindowState;
}  // namespace framework::plugins
namespace platform {
class Autostart;
class MdnsProvider;
class Opener;
}  // namespace platform
namespace update_watch {
struct Notifications;
}

namespace lib::qt {

// How long the orderly exit waits, in all, for the background components to end.
inline constexpr std::chrono::seconds kShutdownWait{5};
// How long the exit then waits for the blocking pool's threads. Every job's caller has ended by then, so
// what still runs is a scan that its caller gave up on, a read that a mount which stopped answering may hold
// in the kernel for good; past this the process ends without tearing anything down under it.
inline constexpr std::chrono::milliseconds kLeftScansWait{500};

struct ShellOptions {
    std::string identifier;
    // The process's arguments, the program path included.
    std::vector<std::string> args;
    // Where the single-instance socket and lock live (the user's runtime folder).
    std::filesystem::path instance_dir;
    // The window-state file.
    std::filesystem::path window_state_file;
    // The program that the login item starts.
    std::filesystem::path executable;
};

// The options of the real program: folders from the environment's XDG variables.
[[nodiscard]] ShellOptions program_options(std::string identifier, std::vector<std::string> args);

class Shell {
  public:
    explicit Shell(ShellOptions options);
    ~Shell();
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // Adds the plugins in their order (single instance, opener, dialog, process, updater, window state)
    // and the hooks (setup, window event, invoke handler) to a fresh builder. `updater` is the context's
    // updater entry; an entry the updater cannot use is an error.
    [[nodiscard]] std::expected<void, std::string> configure(framework::Builder& builder,
                                                             const nlohmann::ordered_json& updater);
    // Runs the built app to its end and returns its exit code. The handle reaches the app only while this
    // runs. At the final exit the components stop in reverse within kShutdownWait; the runtime is then
    // stopped and joined (its blocking pool within kLeftScansWait) before this returns, so no task outlives
    // the app.
    int run(framework::App& app);

    [[nodiscard]] runtime::AppHandle& handle() { return handle_; }
    [[nodiscard]] bool restart_requested() const { return restart_requested_; }
    // The outside addresses, as the program read them at its start.
    [[nodiscard]] const runtime::Endpoints& endpoints() const { return endpoints_; }
    // What had not ended at the exit's bound, "blocking pool" among the late when a pool thread had not ended
    // at its own. When there is any, run() returns without joining the runtime and the caller ends the
    // process without destroying anything.
    [[nodiscard]] const runtime::LeftRunning& left_running() const { return left_running_; }

  private:
    [[nodiscard]] std::expected<void, std::string> setup(framework::App& app);
    // Ends the runtime in the order every context ends: its threads (the blocking pool until `deadline`),
    // the threads that complete onto it, its unrun handlers. False, with nothing shut down, when a pool
    // thread still runs at the deadline. Harmless when repeated.
    [[nodiscard]] bool end_runtime(std::chrono::steady_clock::time_point deadline);
    [[nodiscard]] std::optional<bool> update_notifications();

    ShellOptions options_;
    runtime::Runtime runtime_;
    // Outlives everything that can hold a responder it made: the components (the remote server's among
    // them, which may keep the managed Remote and its running server longest) and the handle's states.
    std::unique_ptr<platform::MdnsProvider> mdns_;
    // The background work: the child reaper first, then what setup adds. The exit stops it in reverse
    // while the runtime still runs; only then is the runtime stopped, so the members below it that the
    // work reaches are idle by the time they go.
    runtime::ComponentList components_;
    // Reaps the children that the opener stops waiting for; held by the list, stopped last of it.
    runtime::children::Reaper& reaper_;
    // The tasks that outlive what started them (sign-in callbacks, error reports); held by the list.
    runtime::TaskGroup& tasks_;
    // The updater plugin's check, download and install steps; held by the list.
    runtime::TaskGroup& updater_tasks_;
    // The opener plugin's opens, whose stop hands a staying opener program to the reaper; held by the list.
    runtime::TaskGroup& opener_tasks_;
    // Declared after the runtime: the client goes first, while the contexts its callers use still exist.
    runtime::HttpClient http_;
    runtime::Endpoints endpoints_;
    steam_api::Web web_;
    keychain::KeyStore key_store_;
    morvaine_api::ApiKeyCache key_cache_;
    metadata::RegionCache region_cache_;
    account::FeatureList features_;
    auth::openid::NonceLedger nonces_;
    QtAppHandle handle_;
    std::unique_ptr<platform::Opener> opener_;
    std::unique_ptr<platform::Autostart> autostart_;
    // Shared with the notification threads, which the component list joins.
    std::shared_ptr<const update_watch::Notifications> notifications_;
    LongLived long_lived_;
    // The start-up's slow reads, made while the web engine starts; declared after what they use, so the
    // future's end, which waits for them, comes before it goes.
    std::future<StartReadsResult> early_reads_;
    // Built from the rows that setup gives; no call arrives before then.
    std::optional<runtime::Dispatcher> dispatcher_;
    window_state::Watcher watcher_;
    // Owned by the app; valid while it lives.
    framework::App* app_ = nullptr;
    framework::plugins::SingleInstance* single_instance_ = nullptr;
    framework::plugins::WindowState* window_state_ = nullptr;
    bool restart_requested_ = false;
    runtime::LeftRunning left_running_;
};

}  // namespace lib::qt

namespace lib {

// Shows, unminimises and focuses the window "main"; nothing when there is none. Any thread.
void show_main_window(runtime::AppHandle& app);
// A later start of the program: its arguments and folder are ignored, the running window comes forward.
void on_second_instance(runtime::AppHandle& app, const std::vector<std::string>& args,
                        const std::string& cwd);

}  // namespace lib
