// Measures the invoke bridge through a real page: cold start to a loaded document, the round trip of
// 1,000 sync and 1,000 async calls (page -> bridge -> dispatcher -> page, timed in the page; the sync call is
// the real ping, the async one a no-op run as a task on the async runtime), and the resident memory of the
// program and its web-engine processes once idle. Run with QT_QPA_PLATFORM=offscreen when there is
// no display (and QTWEBENGINE_DISABLE_SANDBOX=1 as root).
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "commands/shell.h"
#include "figures.h"
#include "framework/app.h"
#include "framework/page.h"
#include "framework/schemes.h"
#include "runtime/async.h"
#include "runtime/dispatcher.h"
#include "runtime/invocation.h"
#include "runtime/managed_state.h"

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

// The real ping row beside an async no-op: the program's table has no async command without side effects.
std::vector<runtime::CommandRow> bench_rows() {
    return {runtime::sync_row("ping", runtime::never_recorded, {}, commands::ping),
            runtime::async_row("noop_async", runtime::never_recorded, {}, noop_async)};
}

// Runs `expression` (a promise of an array of numbers) and hands the numbers to `done`.
void measure(QWebEnginePage* page, const QString& expression, std::function<void(std::vector<double>)> done) {
    page->runJavaScript(
        QStringLiteral("window.__bench = null; (%1).then(v => { window.__bench = JSON.stringify(v); });")
            .arg(expression));
    auto* poll = new QTimer(page);
    QObject::connect(poll, &QTimer::timeout, page, [page, poll, done] {
        page->runJavaScript(QStringLiteral("window.__bench"), [poll, done](const QVariant& value) {
            if (value.typeId() != QMetaType::QString || !poll->isActive()) {
                return;
            }
            poll->stop();
            poll->deleteLater();
            done(nlohmann::json::parse(value.toString().toStdString()).get<std::vector<double>>());
        });
    });
    poll->start(50);
}

}  // namespace

int main(int argc, char** argv) {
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
    runtime::Dispatcher dispatcher(bench_rows(), handle, {}, tasks.executor());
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
                                [&](std::vector<double> async) {
                                    std::printf(
                                        "async no-op round trip, 1000 calls: median %.3f ms, p99 %.3f ms\n",
                                        e2e::percentile(async, 0.5), e2e::percentile(async, 0.99));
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
    return app->run({});
}
