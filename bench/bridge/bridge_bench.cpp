// Measures the invoke bridge through a real page: cold start to a loaded document, the round trip of
// 1,000 sync and 1,000 async calls (page -> bridge -> dispatcher -> page, timed in the page; the sync call is
// the real ping, the async one a no-op run as a task on the async runtime), 50 round trips of the real
// library_get answering 5,000 cached games from the database (the road scenario's library, fetched once
// from the loopback Steam fake), 200 of answers of 15, 128 and 512 KiB, and the resident memory of the
// program and its web-engine processes once idle. Run with QT_QPA_PLATFORM=offscreen when there is no display
// (and QTWEBENGINE_DISABLE_SANDBOX=1 as root).
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "db/db.h"
#include "desktop/shell.h"
#include "figures.h"
#include "framework/app.h"
#include "framework/page.h"
#include "framework/schemes.h"
#include "library/commands.h"
#include "library/error.h"
#include "library/signed_in.h"
#include "morvaine_api/api_key.h"
#include "runtime/async/async.h"
#include "runtime/command/dispatcher.h"
#include "runtime/command/invocation.h"
#include "runtime/command/managed_state.h"
#include "support/fake_steam.h"
#include "support/library_value.h"
#include "support/loopback_endpoints.h"
#include "support/road_scenario.h"
#include "support/run_awaitable.h"
#include "support/temp_home.h"
#include "support/test_objects.h"

namespace {

class NullApp final : public runtime::AppHandle {
  public:
    void emit(std::string_view, std::string) override {}
    void show_main_window() override {}
    void set_tray_tooltip(std::string) override {}
    void request_exit(int) override {}
    runtime::ManagedStates& states() override { return states_; }
    [[nodiscard]] std::string identifier() const override { return "bench"; }

  private:
    runtime::ManagedStates states_;
};

boost::asio::awaitable<runtime::Answer> noop_async(runtime::Invocation /*call*/) {
    runtime::Answer answer = nlohmann::ordered_json();
    co_return answer;
}

// library_get as it answered before its text was written directly: the same library, built as a JSON value
// and written out by the dispatcher.
boost::asio::awaitable<runtime::Answer> library_get_value(library::Deps deps, runtime::Invocation call) {
    const auto db = call.state<db::Db>("db");
    if (!db) {
        co_return std::unexpected(db.error());
    }
    const library::ApiKeySource source = morvaine_api::api_key_source(deps.key_cache);
    auto result = co_await library::signed_in_library(**db, deps.web, source, false);
    if (!result) {
        co_return std::unexpected(runtime::refusal(std::string(library::error_code(result.error()))));
    }
    co_return runtime::Answer(test_support::library_value(*result));
}

// A JSON array of short texts of about `bytes` bytes.
std::string filler_text(std::size_t bytes) {
    std::string text = "[";
    while (text.size() + 32 < bytes) {
        text += "\"Half-Life 2: Episode Two 0123\",";
    }
    text += "\"end\"]";
    return text;
}

// The real ping row beside an async no-op (the program's table has no async command without side effects),
// and the library's rows.
std::vector<runtime::CommandRow> bench_rows(const library::Deps& library, const std::string& answer_text) {
    auto rows = library::commands(library);
    rows.push_back(runtime::async_row(
        "library_get_value", "unknown", runtime::kNeverRecorded, {},
        [library](runtime::Invocation call) { return library_get_value(library, std::move(call)); }));
    // The same answer's text with no database read: what the bridge and the page alone cost.
    rows.push_back(runtime::sync_row("library_text_alone", "unknown", runtime::kNeverRecorded, {},
                                     [answer_text](runtime::Invocation&) -> runtime::Answer {
                                         return runtime::Reply::written(answer_text);
                                     }));
    // Answers of one message, of a few pieces and of many.
    static constexpr std::pair<const char*, std::size_t> kSized[] = {
        {"text_15k", 15}, {"text_128k", 128}, {"text_512k", 512}};
    for (const auto& [name, kib] : kSized) {
        rows.push_back(
            runtime::sync_row(name, "unknown", runtime::kNeverRecorded, {},
                              [text = filler_text(kib * 1024)](runtime::Invocation&) -> runtime::Answer {
                                  return runtime::Reply::written(text);
                              }));
    }
    rows.push_back(runtime::sync_row("ping", "unknown", runtime::kNeverRecorded, {}, desktop::ping));
    rows.push_back(runtime::async_row("noop_async", "unknown", runtime::kNeverRecorded, {}, noop_async));
    return rows;
}

// The road scenario's user, signed in, with a Web API key; its 5,000 games come from `steam`.
struct LibraryWorld {
    LibraryWorld() {
        steam.libraries(
            {{scenario.user_id, {.status = 200, .body = test_support::road_user_games_body(scenario)}}});
        auto opened = db::open(dir);
        if (!opened) {
            std::abort();
        }
        db = *opened;
        if (!db->with([this](db::Connection& c) {
                return c.exec("INSERT INTO user (steam_id, persona_name, avatar_url, created_at) VALUES ('" +
                              scenario.user_id + "', 'Gordon', '', 1)");
            })) {
            std::abort();
        }
        morvaine_api::set_cached_api_key(objects.key_cache, runtime::Secret("BENCH-KEY"));
        const library::ApiKeySource key = morvaine_api::api_key_source(objects.key_cache);
        auto fetched = test_support::run_awaitable(library::signed_in_library(*db, objects.web, key, false));
        if (!fetched) {
            std::abort();
        }
        answer_text = library::write_library(*fetched);
    }
    ~LibraryWorld() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    LibraryWorld(const LibraryWorld&) = delete;
    LibraryWorld& operator=(const LibraryWorld&) = delete;

    test_support::RoadScenario scenario = test_support::make_road_scenario();
    test_support::FakeSteam steam;
    // A folder of its own, not a temporary home: the web engine keeps using the home it started with.
    std::filesystem::path dir = test_support::make_temp_dir("bridge-bench");
    test_support::TestObjects objects{test_support::loopback_endpoints({
        {runtime::Endpoint::steam_api, steam.server().url()},
        {runtime::Endpoint::steam_media, steam.server().url()},
    })};
    std::shared_ptr<db::Db> db;
    // library_get's answer, for the row that answers it without reading anything.
    std::string answer_text;
};

// Runs `expression` (a promise of an array of numbers) and hands the numbers to `done`.
void measure(QWebEnginePage* page, const QString& expression, std::function<void(std::vector<double>)> done) {
    page->runJavaScript(
        QStringLiteral("window.__bench = null; (%1).then(v => { window.__bench = JSON.stringify(v); });")
            .arg(expression));
    auto* poll = new QTimer(page);
    QObject::connect(poll, &QTimer::timeout, page, [page, poll, done] {
        // Answers to earlier polls can still arrive after the timer is gone (a slow loop leaves several
        // outstanding).
        page->runJavaScript(
            QStringLiteral("window.__bench"), [poll = QPointer(poll), done](const QVariant& value) {
                if (value.typeId() != QMetaType::QString || !poll || !poll->isActive()) {
                    return;
                }
                poll->stop();
                poll->deleteLater();
                done(nlohmann::json::parse(value.toString().toStdString()).get<std::vector<double>>());
            });
    });
    poll->start(50);
}

// 200 round trips of each of `commands` in turn, each answering a text of the size its name gives.
void measure_sizes(QWebEnginePage* page, std::vector<std::string> commands, std::function<void()> then) {
    if (commands.empty()) {
        then();
        return;
    }
    const std::string command = commands.front();
    commands.erase(commands.begin());
    measure(page, QString::fromStdString(e2e::invoke_loop_script(command, "", 200)),
            [page, command, commands, then](std::vector<double> times) {
                std::printf("answer %s, 200 calls: median %.3f ms, p99 %.3f ms\n", command.c_str(),
                            e2e::percentile(times, 0.5), e2e::percentile(times, 0.99));
                measure_sizes(page, commands, then);
            });
}

// library_get from the cache: one call first fetches and caches the library, then 50 are timed; then the
// same answer built as a JSON value.
void measure_library(QWebEnginePage* page, std::function<void()> then) {
    measure(page, QString::fromStdString(e2e::invoke_loop_script("library_get", "{forceRefresh: false}", 51)),
            [page, then](std::vector<double> text) {
                text.erase(text.begin());
                std::printf(
                    "library_get round trip, 5,000 cached games, 50 calls: median %.3f ms, p99 %.3f ms (aim "
                    "median <= 12 ms)\n",
                    e2e::percentile(text, 0.5), e2e::percentile(text, 0.99));
                measure(page, QString::fromStdString(e2e::invoke_loop_script("library_get_value", "", 50)),
                        [page, then](std::vector<double> value) {
                            std::printf(
                                "the same answer built as a JSON value first, 50 calls: median %.3f ms, p99 "
                                "%.3f ms\n",
                                e2e::percentile(value, 0.5), e2e::percentile(value, 0.99));
                            measure(
                                page,
                                QString::fromStdString(e2e::invoke_loop_script("library_text_alone", "", 50)),
                                [page, then](std::vector<double> alone) {
                                    std::printf(
                                        "the same answer's text with no database read, 50 calls: median "
                                        "%.3f ms, p99 %.3f ms\n",
                                        e2e::percentile(alone, 0.5), e2e::percentile(alone, 0.99));
                                    measure_sizes(page, {"text_15k", "text_128k", "text_512k"}, then);
                                });
                        });
            });
}

}  // namespace

int main(int argc, char** argv) {
    // Line by line, so that the figures stand even if the engine's teardown fails.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QElapsedTimer since_start;
    since_start.start();
    framework::register_schemes();
    QApplication qapp(argc, argv);

    framework::Context context;
    context.identity = {"Bench", "1.0.0", "org.example.bench"};
    framework::WindowDefinition main_window;
    main_window.visible = true;
    context.windows.push_back(main_window);
    context.pages = [](std::string_view) -> std::optional<framework::PageResponse> {
        return framework::PageResponse{"text/html", "<!doctype html><title>bench</title><body>bench</body>"};
    };
    context.permissions.granted = [](std::string_view) { return false; };

    auto builder = framework::Builder::create();
    if (!builder) {
        std::fprintf(stderr, "%s\n", builder.error().c_str());
        return 1;
    }
    builder->tray_factory(
        [](framework::TrayOptions) -> std::expected<std::unique_ptr<framework::Tray>, std::string> {
            return std::unexpected(std::string("no tray in the benchmark"));
        });
    runtime::Runtime tasks(runtime::RuntimeOptions{.io_threads = 2});
    NullApp handle;
    LibraryWorld library;
    handle.states().manage(library.db);
    runtime::Dispatcher dispatcher(
        bench_rows(library::Deps{library.objects.web, library.objects.key_cache}, library.answer_text),
        handle, {}, tasks.executor());
    builder->invoke_handler(
        [&dispatcher](runtime::CommandCall call) { dispatcher.dispatch(std::move(call)); });
    auto app = builder->build(std::move(context));

    QTimer::singleShot(0, [&] {
        QWebEnginePage* page = app->window("main")->page();
        QObject::connect(page, &QWebEnginePage::loadFinished, page, [&, page](bool ok) {
            std::printf("cold start to loaded document: %lld ms (ok=%d)\n", since_start.elapsed(),
                        ok ? 1 : 0);
            measure(page, QString::fromStdString(e2e::invoke_loop_script("ping")),
                    [&, page](std::vector<double> sync) {
                        std::printf("sync ping round trip, 1000 calls: median %.3f ms, p99 %.3f ms\n",
                                    e2e::percentile(sync, 0.5), e2e::percentile(sync, 0.99));
                        measure(page, QString::fromStdString(e2e::invoke_loop_script("noop_async")),
                                [&, page](std::vector<double> async) {
                                    std::printf(
                                        "async no-op round trip, 1000 calls: median %.3f ms, p99 %.3f ms\n",
                                        e2e::percentile(async, 0.5), e2e::percentile(async, 0.99));
                                    measure_library(page, [&] {
                                        QTimer::singleShot(3000, [&] {
                                            std::printf(
                                                "idle resident memory, all processes: %.1f MiB\n",
                                                static_cast<double>(e2e::tree_rss_kb(::getpid())) / 1024.0);
                                            app->request_exit(0);
                                        });
                                    });
                                });
                    });
        });
    });
    const int code = app->run({});
    // The commands' tasks use the dispatcher, the library's objects and the app, which all go before `tasks`.
    tasks.stop();
    tasks.join();
    return code;
}
