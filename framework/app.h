#pragma once
// The application: built once from a Builder and a Context, it owns the windows, the web profile, the
// bridges, the trays, the managed states and the plugins, and runs the event loop on the calling (main)
// thread.

#include <QObject>
#include <atomic>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/call_gate.h"
#include "framework/context.h"
#include "framework/plugin.h"
#include "framework/tray.h"
#include "framework/window.h"
#include "runtime/command/command_call.h"
#include "runtime/command/managed_state.h"

class QWebEngineProfile;
namespace platform {
class QuitSignals;
}

namespace framework {

class App;
class Bridge;

enum class RunEvent { exit };

using SetupHook = std::function<std::expected<void, std::string>(App&)>;
using PrepareHook = std::function<void(App&)>;
using WindowEventHook = std::function<void(Window&, WindowEvent&)>;
using InvokeHandler = std::function<void(runtime::CommandCall call)>;
using RunEventHook = std::function<void(App&, RunEvent)>;

// Events the framework itself sends to the page of a window when it gains or loses the focus.
inline constexpr std::string_view kFocusEvent = "window://focus";
inline constexpr std::string_view kBlurEvent = "window://blur";

class Builder {
  public:
    // The framework's defaults; this makes the per-run invoke key, which fails only with the random source.
    [[nodiscard]] static std::expected<Builder, std::string> create();

    Builder& plugin(std::unique_ptr<Plugin> plugin);
    // Runs once the plugins have started and before the windows are made, so that work which needs no window
    // (reads from the disk, waits on other processes) can go on while the web engine starts.
    Builder& prepare(PrepareHook hook);
    Builder& setup(SetupHook hook);
    Builder& on_window_event(WindowEventHook hook);
    Builder& invoke_handler(InvokeHandler handler);
    // Replaces the Qt tray (tests pass a fake).
    Builder& tray_factory(TrayFactory factory);
    // The process's quit signals, which must outlive the app: each asks for the orderly exit with code 0,
    // and the app tells them its stage. Without them the app takes no signal.
    Builder& quit_signals(platform::QuitSignals& signals);

    [[nodiscard]] const std::string& invoke_key() const { return key_; }
    // Needs a QApplication; creates no web-engine object yet.
    [[nodiscard]] std::unique_ptr<App> build(Context context);

  private:
    explicit Builder(std::string key) : key_(std::move(key)) {}

    std::string key_;
    std::vector<std::unique_ptr<Plugin>> plugins_;
    PrepareHook prepare_;
    SetupHook setup_;
    WindowEventHook window_event_;
    InvokeHandler invoke_;
    TrayFactory tray_factory_;
    platform::QuitSignals* quit_signals_ = nullptr;
};

class App {
  public:
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Runs the plugins' start and the prepare hook, creates the windows, calls the setup hook and runs the
    // event loop until an exit request; returns the requested exit code (0 when a plugin ended the start,
    // 1 when setup failed: its error then goes to the standard error). A start that a plugin or a quit
    // signal ended before the window returns 0 without beginning the exit, so the quit signals' bound
    // still holds whatever the caller's shut-down waits for (what the prepare hook began).
    int run(const RunEventHook& on_run_event);

    // --- any thread ---
    // Sends an event with a JSON payload to every page that listens for `name`.
    void emit(std::string name, std::string json_payload);
    // Ends the loop with `code` through the orderly exit.
    void request_exit(int code);
    // Ends the loop like request_exit(0) and marks the run as a restart.
    void request_restart();
    [[nodiscard]] bool restart_requested() const { return restart_.load(); }
    // Show, unminimize and focus the window `label`; nothing when there is none.
    void show_window(std::string label);
    void set_tray_tooltip(std::string tray_id, std::string text);
    // Runs `task` on the GUI thread, after what is already queued.
    void post(std::function<void()> task);
    runtime::ManagedStates& states() { return states_; }
    [[nodiscard]] const Context& context() const { return context_; }
    // The quit signals the builder was given, or none.
    [[nodiscard]] platform::QuitSignals* quit_signals() const { return quit_signals_; }

    // --- GUI thread ---
    [[nodiscard]] Window* window(std::string_view label) const;
    [[nodiscard]] std::vector<Window*> windows() const;
    // Makes a tray icon and keeps it under its id.
    [[nodiscard]] std::expected<void, std::string> create_tray(TrayOptions options);
    [[nodiscard]] Tray* tray(std::string_view id) const;
    [[nodiscard]] bool has_listener(std::string_view event) const;
    template <class P>
    [[nodiscard]] P* find_plugin() const {
        for (const auto& plugin : plugins_) {
            if (auto* typed = dynamic_cast<P*>(plugin.get())) {
                return typed;
            }
        }
        return nullptr;
    }

  private:
    friend class Builder;
    App(Context context, std::string key, std::vector<std::unique_ptr<Plugin>> plugins, PrepareHook prepare,
        SetupHook setup, WindowEventHook window_event, InvokeHandler invoke, TrayFactory tray_factory,
        platform::QuitSignals* quit_signals);
    // Tells the quit signals the main thread's stage, when there are any.
    void enter(const char* stage);
    // The run goes no further: the quit signals no longer reach the app, and the exit has begun.
    void end_run();
    // The start goes no further: the quit signals no longer reach the app, and still watch the shut-down.
    void end_start();

    void create_windows();
    void on_window_event(Window& window, WindowEvent& event);
    void route(Window& window, runtime::CommandCall call);
    bool core_command(std::string_view plugin, std::string_view command, const nlohmann::json& args,
                      Window& window, const runtime::CommandResponder& responder);
    void send_event(const std::string& name, const std::string& json);
    void final_exit(const RunEventHook& on_run_event);
    [[nodiscard]] bool top_level_allowed(const QUrl& url) const;

    Context context_;
    CallGate gate_;
    std::vector<std::unique_ptr<Plugin>> plugins_;
    PrepareHook prepare_;
    SetupHook setup_;
    WindowEventHook window_event_;
    InvokeHandler invoke_;
    TrayFactory tray_factory_;
    runtime::ManagedStates states_;
    std::atomic<bool> restart_{false};

    // Receives the queued tasks; lives on the GUI thread as long as the app.
    std::unique_ptr<QObject> poster_;
    std::unique_ptr<QWebEngineProfile> profile_;
    // Declared after the profile: destroyed first, so every page dies before its profile.
    std::vector<std::unique_ptr<Window>> windows_;
    std::map<std::string, Bridge*, std::less<>> bridges_;
    std::map<std::string, std::unique_ptr<Tray>, std::less<>> trays_;
    std::map<std::int64_t, std::string> listeners_;  // listener id -> event name
    std::int64_t next_listener_ = 1;
    platform::QuitSignals* quit_signals_ = nullptr;
};

}  // namespace framework
