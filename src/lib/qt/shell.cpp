#include "lib/qt/shell.h"

#include <nlohmann/json.hpp>

#include "context/identity.h"
#include "context/permissions.h"
#include "db/db.h"
#include "error_log/error_log.h"
#include "framework/plugins/dialog.h"
#include "framework/plugins/opener.h"
#include "framework/plugins/process.h"
#include "framework/plugins/single_instance.h"
#include "framework/plugins/updater.h"
#include "framework/plugins/window_state.h"
#include "lib/module_deps.h"
#include "lib/qt/process_start.h"
#include "lib/qt/test_bridge.h"
#include "lib/qt/tray.h"
#include "lib/setup.h"
#include "morvaine_api/error_report.h"
#include "platform/autostart.h"
#include "platform/mdns.h"
#include "platform/notifier.h"
#include "platform/opener.h"
#include "platform/paths.h"
#include "platform/quit_signals.h"
#include "runtime/command/dispatch_texts.h"
#include "settings/store.h"
#include "update_watch/notify.h"

namespace lib::qt {

namespace {

constexpr std::string_view kWindowStateFile = ".window-state.json";

// The notifications' opener hands the opener program to the reaper at a stop, as the shell's does; the
// reaper stops after the notification threads, which the exit stops and joins (a thread still running at
// the exit's bound ends the process with nothing destroyed). The error log is never torn down.
std::shared_ptr<const update_watch::Notifications> desktop_notifications(
    platform::process::ChildAdopter& reaper) {
    return std::make_shared<const update_watch::Notifications>(update_watch::Notifications{
        platform::system_notifier(std::string(context::kProductName)),
        std::shared_ptr<platform::Opener>(platform::system_opener(reaper)),
        [](std::string_view code, std::string_view module) { error_log::record(code, module); }});
}

}  // namespace

ShellOptions program_options(std::string identifier, std::vector<std::string> args) {
    ShellOptions options;
    if (auto runtime = platform::runtime_dir(identifier)) {
        options.instance_dir = *runtime;
    }
    if (auto config = platform::app_config_dir(identifier)) {
        options.window_state_file = *config / kWindowStateFile;
    }
    options.executable = own_executable();
    options.identifier = std::move(identifier);
    options.args = std::move(args);
    return options;
}

Shell::Shell(ShellOptions options)
    : options_(std::move(options)),
      // The responder's own errors go to the error log.
      mdns_(platform::system_mdns([](std::string_view) { error_log::record("mdns_error", "remote"); })),
      reaper_(components_.add(std::make_unique<runtime::children::Reaper>(runtime_))),
      tasks_(components_.add(std::make_unique<runtime::TaskGroup>(runtime_))),
      updater_tasks_(components_.add(std::make_unique<runtime::TaskGroup>(runtime_, "updater"))),
      opener_tasks_(components_.add(std::make_unique<runtime::TaskGroup>(runtime_, "opener"))),
      endpoints_(runtime::Endpoints::from_environment()),
      web_{http_, endpoints_},
      // The identifier names the program's key-store service.
      key_store_(keychain::system_key_store(options_.identifier)),
      key_cache_(key_store_, runtime_),
      handle_(options_.identifier),
      opener_(platform::system_opener(reaper_)),
      // The binary that runs now, installed or not; the icon is the installed one's.
      autostart_(platform::make_autostart(std::string(context::kProductName), options_.executable,
                                          {std::string(kBackgroundArgument)}, options_.identifier)),
      notifications_(desktop_notifications(reaper_)),
      long_lived_{[](std::string_view code, std::string_view module) { error_log::record(code, module); },
                  {},
                  *opener_,
                  *autostart_,
                  runtime_,
                  web_,
                  key_store_,
                  key_cache_,
                  region_cache_,
                  features_,
                  nonces_,
                  // Set by setup, which builds the quit timer.
                  {},
                  reaper_,
                  tasks_,
                  notifications_,
                  mdns_.get()},
      watcher_(
          window_state::kQuietPeriod,
          [this] {
              if (app_ != nullptr && window_state_ != nullptr) {
                  // A failed write is not reported anywhere; the next save or the exit tries again.
                  [[maybe_unused]] const bool saved = window_state_->save(*app_);
              }
          },
          [this] { return update_notifications(); }) {
    long_lived_.report_error = morvaine_api::error_reporter(handle_, product_deps(long_lived_), tasks_);
}

Shell::~Shell() {
    handle_.attach(nullptr);
    [[maybe_unused]] const bool ended = end_runtime(std::chrono::steady_clock::time_point::max());
}

bool Shell::end_runtime(std::chrono::steady_clock::time_point deadline) {
    runtime_.stop();
    if (!runtime_.join(deadline)) {
        return false;
    }
    // The HTTP client's thread completes requests onto the runtime's context; it ends before the context
    // shuts down, and the handlers it posted go with the others, while every member they reach exists.
    http_.stop();
    runtime_.shutdown();
    return true;
}

std::expected<void, std::string> Shell::configure(framework::Builder& builder,
                                                  const nlohmann::ordered_json& updater) {
    auto updater_options =
        framework::plugins::Updater::options_for_this_program(updater, std::string(context::kVersion));
    if (!updater_options) {
        return std::unexpected(updater_options.error());
    }
    auto single_instance = std::make_unique<framework::plugins::SingleInstance>(
        options_.instance_dir, options_.identifier,
        [this](const std::vector<std::string>& args, const std::string& cwd) {
            on_second_instance(handle_, args, cwd);
        });
    single_instance_ = single_instance.get();
    builder.plugin(std::move(single_instance));
    // The login item is the platform's autostart entry (autostart_), applied by setup and by
    // settings_set; the page reaches none of it.
    builder.plugin(std::make_unique<framework::plugins::Opener>(
        runtime_, opener_tasks_, [](std::string_view url) { return context::opener_url_allowed(url); },
        [this](const std::string& target, std::stop_token stop) {
            return opener_->open(target, std::move(stop)).has_value();
        }));
    builder.plugin(std::make_unique<framework::plugins::Dialog>());
    // A restart must not find this process still answering as the running instance.
    builder.plugin(std::make_unique<framework::plugins::Process>([this] {
        if (single_instance_ != nullptr) {
            single_instance_->release();
        }
    }));
    builder.plugin(std::make_unique<framework::plugins::Updater>(runtime_, http_, updater_tasks_,
                                                                 std::move(*updater_options)));
    auto window_state = std::make_unique<framework::plugins::WindowState>(options_.window_state_file);
    window_state_ = window_state.get();
    builder.plugin(std::move(window_state));

    // A second start has ended in the single-instance plugin by now, so it reads nothing.
    // A quit signal during the start-up ends the reads' waits (a key store that never answers, another
    // program's lock on the database).
    builder.prepare([this](framework::App& app) {
        const platform::QuitSignals* quit = app.quit_signals();
        early_reads_ = lib::early_start_reads(options_.identifier, long_lived_,
                                              quit != nullptr ? quit->stop_token() : std::stop_token());
    });
    builder.setup([this](framework::App& app) { return setup(app); });
    builder.on_window_event([this](framework::Window& window, framework::WindowEvent& event) {
        watcher_.on_window_event(window, event);
    });
    builder.invoke_handler([this](runtime::CommandCall call) {
        if (!dispatcher_) {
            // Only reachable when setup failed or a quit signal cut the start short: the process is ending.
            call.responder.reject(nlohmann::json(runtime::texts::command_not_found(call.name)).dump());
            return;
        }
        dispatcher_->dispatch(std::move(call));
    });
    return {};
}

std::expected<void, std::string> Shell::setup(framework::App& app) {
    const std::optional<framework::Icon> icon = app.context().icon;
    const lib::TrayStep tray = [this, &app, icon] {
        return tray::create(app, handle_, std::string(context::kProductName), icon);
    };
    platform::QuitSignals* quit = app.quit_signals();
    if (quit != nullptr) {
        quit->enter("start-up reads");
    }
    auto reads =
        early_reads_.valid() ? early_reads_.get() : lib::read_at_start(options_.identifier, long_lived_);
    if (quit != nullptr) {
        quit->enter("setup");
        if (quit->quit_requested()) {
            // A quit signal came during the start-up and may have cut the reads short: nothing more is set
            // up, and the loop takes the exit it asked for at once.
            return {};
        }
    }
    auto rows = lib::setup(handle_, options_.args, long_lived_, components_, std::move(reads), tray);
    if (!rows) {
        return std::unexpected(std::move(rows.error()));
    }
    apply_test_bridge(handle_);
    // Added last, so the exit stops the calls in flight first, while what they use still runs, and refuses
    // later ones.
    auto& commands = components_.add(std::make_unique<runtime::TaskGroup>(runtime_, "commands"));
    dispatcher_.emplace(std::move(*rows), handle_, long_lived_.record, commands);
    return {};
}

std::optional<bool> Shell::update_notifications() {
    const auto store = handle_.states().get<db::Db>();
    if (!store) {
        return std::nullopt;
    }
    const auto value = settings::get_bool(*store, "update_notifications");
    if (!value) {
        return std::nullopt;
    }
    return *value;
}

int Shell::run(framework::App& app) {
    app_ = &app;
    handle_.attach(&app);
    const int code = app.run([this](framework::App&, framework::RunEvent) {
        // Children still running when the reaper stops are left to init.
        left_running_ = components_.stop(kShutdownWait);
    });
    restart_requested_ = app.restart_requested();
    handle_.attach(nullptr);
    if (early_reads_.valid()) {
        // A quit signal ended the start before setup took the reads; they end before the runtime that they
        // reach. Their stop ends their waits. A read that the kernel holds (a data folder on a mount that
        // stopped answering) is not waited out: the exit has not begun, so the quit signals end the
        // process at their bound, naming this stage.
        platform::QuitSignals* quit = app.quit_signals();
        if (quit != nullptr) {
            quit->enter("start-up reads");
        }
        early_reads_.wait();
        if (quit != nullptr) {
            quit->enter("shut-down");
        }
    }
    if (!left_running_.empty()) {
        // The work that did not end may still be in the runtime or use what it holds.
        return code;
    }
    // No task may reach the app or the window while they are torn down.
    if (!end_runtime(std::chrono::steady_clock::now() + kLeftScansWait)) {
        left_running_.late.emplace_back("blocking pool");
        return code;
    }
    app_ = nullptr;
    single_instance_ = nullptr;
    window_state_ = nullptr;
    return code;
}

}  // namespace lib::qt

namespace lib {

void show_main_window(runtime::AppHandle& app) {
    app.show_main_window();
}

void on_second_instance(runtime::AppHandle& app, const std::vector<std::string>& /*args*/,
                        const std::string& /*cwd*/) {
    show_main_window(app);
}

}  // namespace lib
