/*
 * Assembles a Qt WebEngine desktop application from collected hooks and plugins, runs it, and
 * answers the commands its page sends. The builder hands its parts to one App, whose run() starts
 * the plugins, prepares, creates the windows, calls setup and enters the event loop. A page's
 * command arrives through a bridge, goes through route() to the invoke handler, the core commands
 * or a plugin, and is answered through its responder. Events go the other way, from send_event()
 * to the bridges, if the listener table has their name. Calls from other threads become tasks
 * queued to the GUI thread, which owns the windows, bridges and trays.
 */
#include "framework/app.h"

#include <QApplication>
#include <QFile>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "framework/bridge.h"
#include "framework/invoke_key.h"
#include "framework/page.h"
#include "framework/page_scripts.h"
#include "framework/qt_icon.h"
#include "framework/schemes.h"
#include "platform/quit_signals.h"

namespace framework {
namespace {

// Reads the web channel client from Qt's built-in resources. A resource that cannot be opened
// gives an empty string, which goes into the ipc script without an error.
QString web_channel_source() {
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

QWebEngineScript make_script(const QString& name, const QString& source) {
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    // The main world, so the page sees the global; top frame only. A same-origin frame could still reach the
    // parent's global: the page's Content-Security-Policy is what keeps script the page did not ship out.
    script.setWorldId(QWebEngineScript::MainWorld);
    // Document creation comes before the page's own scripts run, so these can rely on the globals
    // set here from their first line.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(false);
    return script;
}

// Turns a window's configured address into a full one. Anything containing "://" is used as it
// stands; the rest is a path under the app origin, with one leading slash dropped so that
// "index.html" and "/index.html" give the same URL.
QUrl window_url(const WindowDefinition& definition) {
    const QString url = QString::fromStdString(definition.url);
    if (url.contains(QStringLiteral("://"))) {
        return QUrl(url);
    }
    return QUrl(QString::fromUtf8(kAppOrigin.data(), static_cast<qsizetype>(kAppOrigin.size())) +
                QStringLiteral("/") + (url.startsWith('/') ? url.mid(1) : url));
}

// The app's own origin comes first, then the extra ones from the context. The App constructor
// calls this with its context_ member while initializing gate_, so context_ must stay declared
// before gate_.
std::vector<std::string> allowed_origins(const Context& context) {
    std::vector<std::string> origins{std::string(kAppOrigin)};
    origins.insert(origins.end(), context.extra_origins.begin(), context.extra_origins.end());
    return origins;
}

}  // namespace

// ---- Builder ----

std::expected<Builder, std::string> Builder::create() {
    auto key = make_invoke_key();
    if (!key) {
        return std::unexpected(key.error());
    }
    Builder builder(std::move(*key));
    // The Qt tray is only the default: a later tray_factory() call replaces it, and passing an
    // empty factory makes create_tray() return an error.
    builder.tray_factory_ = make_qt_tray;
    return builder;
}

// Adds to the list, unlike the hook setters below, where a second call replaces the first. The
// order of these calls is the order in which plugins start, hear of new windows, are offered
// commands and are told of the exit.
Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
    plugins_.push_back(std::move(plugin));
    return *this;
}

Builder& Builder::prepare(PrepareHook hook) {
    prepare_ = std::move(hook);
    return *this;
}

Builder& Builder::setup(SetupHook hook) {
    setup_ = std::move(hook);
    return *this;
}

Builder& Builder::on_window_event(WindowEventHook hook) {
    window_event_ = std::move(hook);
    return *this;
}

Builder& Builder::invoke_handler(InvokeHandler handler) {
    invoke_ = std::move(handler);
    return *this;
}

Builder& Builder::tray_factory(TrayFactory factory) {
    tray_factory_ = std::move(factory);
    return *this;
}

Builder& Builder::quit_signals(platform::QuitSignals& signals) {
    quit_signals_ = &signals;
    return *this;
}

// Moves the plugins and hooks out, so a builder serves for one app. The key is copied, which keeps
// invoke_key() usable afterwards.
std::unique_ptr<App> Builder::build(Context context) {
    return std::unique_ptr<App>(new App(std::move(context), key_, std::move(plugins_), std::move(prepare_),
                                        std::move(setup_), std::move(window_event_), std::move(invoke_),
                                        std::move(tray_factory_), quit_signals_));
}

// ---- App ----

App::App(Context context, std::string key, std::vector<std::unique_ptr<Plugin>> plugins, PrepareHook prepare,
         SetupHook setup, WindowEventHook window_event, InvokeHandler invoke, TrayFactory tray_factory,
         platform::QuitSignals* quit_signals)
    : context_(std::move(context)),
      gate_(std::move(key), allowed_origins(context_)),
      plugins_(std::move(plugins)),
      prepare_(std::move(prepare)),
      setup_(std::move(setup)),
      window_event_(std::move(window_event)),
      invoke_(std::move(invoke)),
      tray_factory_(std::move(tray_factory)),
      poster_(std::make_unique<QObject>()),
      quit_signals_(quit_signals) {}

App::~App() {
    // The exit is not marked begun here: after a start that ended early, what the owner still waits for
    // stays under the quit signals' bound until the process ends.
    if (quit_signals_ != nullptr) {
        // Replaces the callback that run() installed. That one captures this app, so a signal
        // arriving after the destruction would otherwise reach a dead object.
        quit_signals_->on_quit({});
    }
    trays_.clear();
    bridges_.clear();
    windows_.clear();
    profile_.reset();
}

// The queued connection defers the task even when the caller is already on the GUI thread, so a
// caller never sees it run before post() returns. Tasks still waiting when poster_ is destroyed
// are dropped by Qt.
void App::post(std::function<void()> task) {
    QMetaObject::invokeMethod(poster_.get(), std::move(task), Qt::QueuedConnection);
}

void App::emit(std::string name, std::string json_payload) {
    post([this, name = std::move(name), json = std::move(json_payload)] { send_event(name, json); });
}

void App::request_exit(int code) {
    // QCoreApplication::exit() does nothing while no loop runs. As a queued task, a request made
    // during the start waits until exec() can act on it.
    post([code] { QCoreApplication::exit(code); });
}

void App::request_restart() {
    // Set before the exit is queued, so that whoever reads restart_requested() after run() returns
    // sees it.
    restart_ = true;
    request_exit(0);
}

void App::show_window(std::string label) {
    post([this, label = std::move(label)] {
        // The label is looked up when the task runs, not when it is queued, so a window closed in
        // between is simply not found.
        if (Window* target = window(label)) {
            target->show_and_focus();
        }
    });
}

void App::set_tray_tooltip(std::string tray_id, std::string text) {
    post([this, tray_id = std::move(tray_id), text = std::move(text)] {
        if (Tray* target = tray(tray_id)) {
            target->set_tooltip(text);
        }
    });
}

Window* App::window(std::string_view label) const {
    for (const auto& window : windows_) {
        if (window->label() == label) {
            return window.get();
        }
    }
    return nullptr;
}

std::vector<Window*> App::windows() const {
    std::vector<Window*> out;
    out.reserve(windows_.size());
    for (const auto& window : windows_) {
        out.push_back(window.get());
    }
    return out;
}

std::expected<void, std::string> App::create_tray(TrayOptions options) {
    if (!tray_factory_) {
        return std::unexpected(std::string("no tray factory"));
    }
    // Copied first, because the options are moved into the factory and the id is still needed as
    // the map key.
    std::string id = options.id;
    auto made = tray_factory_(std::move(options));
    if (!made) {
        return std::unexpected(made.error());
    }
    // A tray made under an id already in use replaces the earlier one, which is destroyed here. A
    // failed factory call returns before this and leaves the earlier tray in place.
    trays_[id] = std::move(*made);
    return {};
}

Tray* App::tray(std::string_view id) const {
    const auto it = trays_.find(id);
    return it == trays_.end() ? nullptr : it->second.get();
}

bool App::has_listener(std::string_view event) const {
    for (const auto& [id, name] : listeners_) {
        if (name == event) {
            return true;
        }
    }
    return false;
}

// Asks the same gate that the bridges use, so navigation, the two scheme handlers and the commands
// share one list of origins.
bool App::top_level_allowed(const QUrl& url) const {
    return gate_.origin_allowed(url.toString(QUrl::FullyEncoded).toStdString());
}

void App::create_windows() {
    // Off the record: the page keeps nothing of its own on disk.
    profile_ = std::make_unique<QWebEngineProfile>();
    // The same origins that may call commands may read the app's files and its local images.
    const OriginCheck own_origin = [this](const QUrl& origin) { return top_level_allowed(origin); };
    profile_->installUrlSchemeHandler(
        QByteArray(kAppScheme.data(), static_cast<qsizetype>(kAppScheme.size())),
        new AppSchemeHandler(context_.pages, own_origin, profile_.get()));
    profile_->installUrlSchemeHandler(
        QByteArray(kAssetScheme.data(), static_cast<qsizetype>(kAssetScheme.size())),
        new AssetSchemeHandler(context_.assets, own_origin, profile_.get()));
    const QString channel_source = web_channel_source();

    for (const WindowDefinition& definition : context_.windows) {
        auto window = std::make_unique<Window>(
            definition, profile_.get(), [this](const QUrl& url) { return top_level_allowed(url); },
            [this](Window& source, WindowEvent& event) { on_window_event(source, event); });
        if (context_.icon) {
            window->setWindowIcon(qt_icon(*context_.icon));
        }
        Window* raw = window.get();
        // Only the main window gets a bridge, a web channel and the injected scripts. Pages in
        // other windows therefore receive no events from send_event() and have no route to the
        // commands.
        if (definition.label == kMainLabel) {
            auto* bridge = new Bridge(
                gate_, definition.label, raw->page(),
                [this, raw](runtime::CommandCall call) { route(*raw, std::move(call)); }, raw);
            auto* channel = new QWebChannel(raw);
            channel->registerObject(QStringLiteral("bridge"), bridge);
            raw->page()->setWebChannel(channel);
            // Scripts are inserted before load() below, since they take effect at document
            // creation and a document already created would miss them.
            raw->page()->scripts().insert(
                make_script(QStringLiteral("ipc"), ipc_script(gate_.key(), channel_source)));
            raw->page()->scripts().insert(make_script(QStringLiteral("opener"), opener_script()));
            // The index gives each script its own name: two page scripts become "app-0" and
            // "app-1".
            for (std::size_t i = 0; i < context_.page_scripts.size(); ++i) {
                raw->page()->scripts().insert(make_script(QStringLiteral("app-%1").arg(i),
                                                          QString::fromStdString(context_.page_scripts[i])));
            }
            bridges_[definition.label] = bridge;
        }
        // The raw pointer stays valid after the move, and when the vector grows, because only the
        // owning pointers move and the window itself stays where it is.
        windows_.push_back(std::move(window));
        // Plugins see the window before its page loads and before it is shown, so what they set up
        // is in place for the first document.
        for (const auto& plugin : plugins_) {
            plugin->on_window_created(*raw);
        }
        raw->page()->load(window_url(definition));
        if (definition.visible) {
            raw->show();
        }
    }
}

// The page is told of a focus change first, then the app's hook runs. The close request is
// examined last because the hook may set prevent_close to keep the window.
void App::on_window_event(Window& window, WindowEvent& event) {
    if (event.kind == WindowEvent::Kind::focused || event.kind == WindowEvent::Kind::unfocused) {
        send_event(std::string(event.kind == WindowEvent::Kind::focused ? kFocusEvent : kBlurEvent), "null");
    }
    if (window_event_) {
        window_event_(window, event);
    }
    if (event.kind == WindowEvent::Kind::close_requested && !event.prevent_close) {
        // The window goes once its close has finished; with it gone the program has no window left.
        const std::string& label = window.label();
        // Capturing the label copies the string, so the task does not depend on the window.
        // Destroying the window here directly would delete it while its own close handling is
        // still on the stack.
        post([this, label] {
            for (auto it = windows_.begin(); it != windows_.end(); ++it) {
                if ((*it)->label() == label) {
                    // The map holds plain pointers, so the entry goes before the window does and
                    // send_event() cannot meet a bridge whose window is gone.
                    bridges_.erase(label);
                    windows_.erase(it);
                    break;
                }
            }
            // Counts existing windows, not visible ones: a hidden window still keeps the program
            // running.
            if (windows_.empty()) {
                QCoreApplication::exit(0);
            }
        });
    }
}

void App::send_event(const std::string& name, const std::string& json) {
    // Listeners are kept by event name for the whole app, not by window, so one listener is enough
    // for the event to go to each bridge.
    if (!has_listener(name)) {
        return;
    }
    for (const auto& [label, bridge] : bridges_) {
        bridge->send_event(name, json);
    }
}

// Names without the "plugin:" prefix go to the invoke handler, and the permission check below
// applies to the prefixed ones. "plugin:window|set_fullscreen" splits into plugin "window" and
// command "set_fullscreen".
void App::route(Window& window, runtime::CommandCall call) {
    constexpr std::string_view kPrefix = "plugin:";
    if (!std::string_view(call.name).starts_with(kPrefix)) {
        if (invoke_) {
            invoke_(std::move(call));
        } else {
            call.responder.reject(nlohmann::json("Command " + call.name + " not found").dump());
        }
        return;
    }
    const auto& permissions = context_.permissions;
    // Without a permission function nothing is granted, so a context that leaves it out has its
    // plugin commands refused, the core ones included.
    if (!permissions.granted || !permissions.granted(call.name)) {
        const std::string text = permissions.not_allowed_text
                                     ? permissions.not_allowed_text(call.name)
                                     : "Command " + call.name + " not allowed by ACL";
        call.responder.reject(nlohmann::json(text).dump());
        return;
    }
    // The views point into call.name, so the call must stay whole until the dispatch below is
    // over.
    const std::string_view key = std::string_view(call.name).substr(kPrefix.size());
    const auto bar = key.find('|');
    const std::string_view plugin = key.substr(0, bar);
    // A name with no bar, such as "plugin:window", gives an empty command, which no core command
    // matches.
    const std::string_view command = bar == std::string_view::npos ? std::string_view() : key.substr(bar + 1);

    nlohmann::json args = nlohmann::json::object();
    if (call.payload.kind == runtime::CommandPayload::Kind::json) {
        // Parsing with exceptions off marks bad JSON as discarded. That, and valid JSON that is
        // not an object, such as an array, becomes an empty object, so handlers can look up
        // arguments without checking the type first.
        args = nlohmann::json::parse(call.payload.data, nullptr, false);
        if (args.is_discarded() || !args.is_object()) {
            args = nlohmann::json::object();
        }
    }
    // The core commands come first; a plugin that shares one of their names, such as "window",
    // gets just the commands the core leaves unhandled.
    bool handled = core_command(plugin, command, args, window, call.responder);
    // Stops at the first plugin that reports the command handled. Plugins with the same name are
    // tried in turn.
    for (auto it = plugins_.begin(); !handled && it != plugins_.end(); ++it) {
        if ((*it)->name() == plugin) {
            handled = (*it)->handle(command, args, window, call.responder);
        }
    }
    if (!handled) {
        const std::string text = permissions.not_supported_text ? permissions.not_supported_text(call.name)
                                                                : "Command " + call.name + " not supported";
        call.responder.reject(nlohmann::json(text).dump());
    }
}

// True means the call has been answered, with a rejection as well as a result. False means the
// responder is untouched, so route() may offer the call to plugins and then reject it; returning
// false after answering would answer twice.
bool App::core_command(std::string_view plugin, std::string_view command, const nlohmann::json& args,
                       Window& window, const runtime::CommandResponder& responder) {
    const auto done = [&responder](const nlohmann::json& value) { responder.resolve(value.dump()); };
    if (plugin == "window") {
        if (command == "is_visible") {
            done(window.isVisible());
        } else if (command == "is_fullscreen") {
            done(window.isFullScreen());
        } else if (command == "set_fullscreen") {
            const auto value = args.find("value");
            if (value == args.end() || !value->is_boolean()) {
                responder.reject(
                    nlohmann::json("invalid args `value` for command `set_fullscreen`: expected a boolean")
                        .dump());
                return true;
            }
            window.set_fullscreen(value->get<bool>());
            done(nullptr);
        } else if (command == "unminimize") {
            // Clears the minimized bit alone, so a maximized or full-screen window returns to that
            // state.
            window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
            done(nullptr);
        } else if (command == "set_focus") {
            window.raise();
            window.activateWindow();
            done(nullptr);
        } else {
            return false;
        }
        return true;
    }
    if (plugin == "event") {
        const auto event = args.find("event");
        // A missing or non-string name becomes empty. "listen" rejects that, so no listener has an
        // empty name and an "emit" without a name reaches nobody, yet still resolves.
        const std::string name =
            event != args.end() && event->is_string() ? event->get<std::string>() : std::string();
        if (command == "listen") {
            if (name.empty()) {
                responder.reject(
                    nlohmann::json("invalid args `event` for command `listen`: expected a name").dump());
                return true;
            }
            // Ids start at 1 and are not reused after an unlisten, so a late unlisten cannot
            // remove a newer listener.
            const std::int64_t id = next_listener_++;
            listeners_[id] = name;
            done(id);
        } else if (command == "unlisten") {
            const auto id = args.find("eventId");
            // A missing, non-integer or unknown id removes nothing and still resolves with null,
            // so unlistening twice does no harm.
            if (id != args.end() && id->is_number_integer()) {
                listeners_.erase(id->get<std::int64_t>());
            }
            done(nullptr);
        } else if (command == "emit") {
            const auto payload = args.find("payload");
            send_event(name, payload == args.end() ? std::string("null") : payload->dump());
            done(nullptr);
        } else {
            return false;
        }
        return true;
    }
    if (plugin == "app") {
        if (command == "name") {
            done(context_.identity.name);
        } else if (command == "version") {
            done(context_.identity.version);
        } else if (command == "identifier") {
            done(context_.identity.identifier);
        } else {
            return false;
        }
        return true;
    }
    return false;
}

void App::enter(const char* stage) {
    if (quit_signals_ != nullptr) {
        quit_signals_->enter(stage);
    }
}

// After a normal loop final_exit() has already marked the exit as begun. After a failed setup the
// loop never ran and aboutToQuit never fired, so this is the call that marks it.
void App::end_run() {
    if (quit_signals_ != nullptr) {
        quit_signals_->on_quit({});
        quit_signals_->exit_begun();
    }
}

void App::end_start() {
    if (quit_signals_ != nullptr) {
        quit_signals_->on_quit({});
        quit_signals_->enter("shut-down");
    }
}

// Runs from aboutToQuit, while the windows, bridges and plugins still exist, because run() clears
// the web objects only after exec() returns. The caller's hook comes before the plugins'
// on_exit().
void App::final_exit(const RunEventHook& on_run_event) {
    if (quit_signals_ != nullptr) {
        quit_signals_->exit_begun();
    }
    if (on_run_event) {
        on_run_event(*this, RunEvent::exit);
    }
    for (const auto& plugin : plugins_) {
        plugin->on_exit(*this);
    }
}

int App::run(const RunEventHook& on_run_event) {
    // A quit signal asks for the exit through the loop, which takes it once it runs; one that came before
    // this asks at once.
    if (quit_signals_ != nullptr) {
        quit_signals_->on_quit([this] { request_exit(0); });
    }
    enter("plugins");
    for (const auto& plugin : plugins_) {
        // A plugin returning false ends the start with code 0, and later plugins are not started.
        // Neither the run-event hook nor on_exit() is called then, as both depend on the
        // connection made after setup.
        if (!plugin->on_start(*this)) {
            end_start();
            return 0;
        }
    }
    // Qt would otherwise end the loop once the last visible window closes. The task queued by
    // on_window_event() decides instead, when no window object is left.
    QApplication::setQuitOnLastWindowClosed(false);
    // Wayland compositors match the window to its installed desktop entry by this name.
    QGuiApplication::setDesktopFileName(QString::fromStdString(context_.identity.identifier));
    enter("prepare");
    if (prepare_) {
        prepare_(*this);
    }
    // A quit signal during the start ends it here: no window is made for a program on its way out.
    if (quit_signals_ != nullptr && quit_signals_->quit_requested()) {
        end_start();
        return 0;
    }
    enter("window");
    create_windows();
    enter("setup");
    int code = 0;
    // With no setup hook, the default-made result holds a value and counts as success.
    if (auto done = setup_ ? setup_(*this) : std::expected<void, std::string>(); done) {
        // The hook is captured by copy. Using poster_ as the context object ends the connection
        // with the app, so a later aboutToQuit cannot call into a destroyed one.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, poster_.get(),
                         [this, on_run_event] { final_exit(on_run_event); });
        enter("event loop");
        code = QApplication::exec();
    } else {
        // A start that cannot go on ends the process with the reason, as an error but without an abort.
        std::fprintf(stderr, "error while running setup: %s\n", done.error().c_str());
        std::fflush(stderr);
        code = 1;
    }
    end_run();
    // Cleared here rather than left to the destructor, so the web objects are gone when run()
    // returns although the caller still holds the app. Pages have to go before the profile they
    // use, hence windows first.
    bridges_.clear();
    windows_.clear();
    profile_.reset();
    return code;
}

}  // namespace framework
