/*
 * Builds the app that the tests drive and lets a test wait on it without blocking its event loop.
 * The context serves pages from memory and the builder's command handler logs calls into a shared
 * Recorded, so a test passes both to build the app. The test body then runs from a timer inside
 * the loop, and the waits spin that same loop, so page loads, posted tasks and JavaScript answers
 * keep arriving meanwhile. Page results come back by polling a global variable in the page.
 */
#include "harness.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "framework/page.h"

namespace framework_test {

framework::Permissions test_permissions(std::set<std::string> granted) {
    framework::Permissions permissions;
    // Copies of the permissions share this one set, so a test may copy `granted` and wrap it to
    // allow a further key.
    auto keys = std::make_shared<std::set<std::string>>(std::move(granted));
    permissions.granted = [keys](std::string_view key) { return keys->contains(std::string(key)); };
    permissions.not_allowed_text = [](std::string_view key) {
        return "Command " + std::string(key) + " not allowed by ACL";
    };
    permissions.not_supported_text = [](std::string_view key) {
        return "Command " + std::string(key) + " not supported";
    };
    permissions.opener_url_allowed = [](std::string_view url) { return url.starts_with("https://"); };
    return permissions;
}

framework::Context test_context(std::map<std::string, std::string> files) {
    // emplace keeps an existing entry, so a test that passes its own /index.html replaces this
    // page.
    files.emplace("/index.html",
                  "<!doctype html><html><head><title>test page</title></head><body>ok</body></html>");
    framework::Context context;
    context.identity = {"Testapp", "1.2.3", "org.example.testapp"};
    framework::WindowDefinition main;
    main.title = "Testapp";
    main.visible = false;
    context.windows.push_back(main);
    auto table = std::make_shared<std::map<std::string, std::string>>(std::move(files));
    // Paths match exactly, leading slash included; an unknown one yields nullopt.
    context.pages = [table](std::string_view path) -> std::optional<framework::PageResponse> {
        const auto it = table->find(std::string(path));
        if (it == table->end()) {
            return std::nullopt;
        }
        const bool css = path.ends_with(".css");
        return framework::PageResponse{css ? "text/css" : "text/html", it->second};
    };
    context.permissions = test_permissions(
        {"plugin:window|is_visible", "plugin:window|is_fullscreen", "plugin:window|set_fullscreen",
         "plugin:event|listen", "plugin:event|unlisten", "plugin:event|emit", "plugin:app|version",
         "plugin:app|name", "plugin:app|identifier", "plugin:menu|new", "plugin:opener|open_url",
         "plugin:dialog|open", "plugin:process|exit"});
    return context;
}

framework::Builder test_builder(std::shared_ptr<Recorded> recorded) {
    auto builder = framework::Builder::create();
    EXPECT_TRUE(builder.has_value());
    builder->tray_factory(
        [](framework::TrayOptions options) -> std::expected<std::unique_ptr<framework::Tray>, std::string> {
            return std::make_unique<FakeTray>(std::move(options));
        });
    builder->invoke_handler([recorded](runtime::CommandCall call) {
        {
            std::lock_guard lock(recorded->mutex);
            recorded->names.push_back(call.name);
            recorded->payloads.push_back(call.payload);
            // Name, payload and responder go in under one lock, so whoever sees "hold" in the
            // names also finds its responder. The other answers are given after the lock is
            // released.
            if (call.name == "hold") {
                recorded->held.push_back(call.responder);
                return;
            }
        }
        if (call.name == "fail") {
            call.responder.reject(R"("nope")");
            return;
        }
        const bool bytes = call.payload.kind == runtime::CommandPayload::Kind::bytes;
        nlohmann::json answer = {{"name", call.name}, {"kind", bytes ? "bytes" : "json"}};
        // Raw bytes need not be valid UTF-8, which dump() would throw on, so they go out as an
        // array of numbers: the bytes of "AB" become [65,66].
        answer["data"] = bytes ? nlohmann::json(std::vector<unsigned char>(call.payload.data.begin(),
                                                                           call.payload.data.end()))
                               : nlohmann::json(call.payload.data);
        call.responder.resolve(answer.dump());
    });
    return std::move(*builder);
}

int run_with(framework::App& app, const std::function<void(framework::App&)>& body) {
    QObject guard;  // a run that ends before its loop starts takes the body's timer with it
    // A failed ASSERT in the body returns from the body alone, so the exit is still requested and
    // the run ends.
    QTimer::singleShot(0, &guard, [&app, body] {
        body(app);
        app.request_exit(0);
    });
    return app.run({});
}

bool wait_for_page(framework::App& app, const std::string& label) {
    framework::Window* window = app.window(label);
    if (window == nullptr) {
        return false;
    }
    return QTest::qWaitFor(
        [&] {
            // The short timeout gives up on a result lost to a page change, and the next round
            // asks again under a new slot.
            auto result = eval(
                window->page(),
                "document.readyState === 'complete' && typeof window.__LUMENHAVEN_IPC__ === 'object'", 2000);
            return result && result->ok && result->value == true;
        },
        20000);
}

bool run_posted(framework::App& app) {
    // Shared: the task may still run after a wait that gave up.
    auto ran = std::make_shared<bool>(false);
    app.post([ran] { *ran = true; });
    return QTest::qWaitFor([&] { return *ran; }, 10000);
}

// runJavaScript does not wait for promises, so the script parks the settled outcome in a global
// that is then polled. Each call has its own slot, so a promise settling late cannot pass for a
// later call's result. Returns nullopt on timeout, which is also how an expression with a syntax
// error ends.
std::optional<JsResult> eval(QWebEnginePage* page, const QString& expression, int timeout_ms) {
    static int counter = 0;
    const QString slot = QStringLiteral("__test_result_%1").arg(++counter);
    // Evaluating inside then() turns a synchronous throw into a rejection. undefined becomes null
    // because JSON.stringify would drop the key. The two-argument arg() substitutes in one pass,
    // so a "%1" within the expression stays untouched.
    page->runJavaScript(
        QStringLiteral("window.%1 = undefined;"
                       "Promise.resolve().then(() => (%2)).then("
                       "v => { window.%1 = JSON.stringify({ok: true, v: v === undefined ? null : v}); },"
                       "e => { window.%1 = JSON.stringify({ok: false, v: (e === undefined ? null : e)}); });")
            .arg(slot, expression));
    // Shared with the reads: the engine may answer one after this wait gave up and returned.
    struct Reading {
        std::optional<JsResult> out;
        bool pending = false;
    };
    auto reading = std::make_shared<Reading>();
    [[maybe_unused]] const bool settled = QTest::qWaitFor(
        [&] {
            // One read is in flight at a time; an unset slot clears `pending` without a result, so
            // the next poll reads again.
            if (!reading->pending && !reading->out) {
                reading->pending = true;
                page->runJavaScript(QStringLiteral("window.%1").arg(slot), [reading](const QVariant& value) {
                    reading->pending = false;
                    if (value.typeId() == QMetaType::QString) {
                        const auto parsed =
                            nlohmann::json::parse(value.toString().toStdString(), nullptr, false);
                        if (parsed.is_object()) {
                            reading->out =
                                JsResult{parsed.value("ok", false), parsed.value("v", nlohmann::json())};
                        }
                    }
                });
            }
            return reading->out.has_value();
        },
        timeout_ms);
    return reading->out;
}

}  // namespace framework_test
