// The invoke bridge through a real web engine page: calls, answers, events and the permission table.
#include "framework/bridge.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineLoadingInfo>
#include <thread>

#include <gtest/gtest.h>

#include "framework/page.h"
#include "harness.h"

using framework_test::eval;

namespace {

// googletest builds a new fixture object for every test, so each one starts with its own empty
// record and can compare the whole list of names without clearing it first.
struct BridgeFixture : ::testing::Test {
    // Shared with the app under test through test_builder, which is why it is read under its
    // mutex. It outlives the app, a local of the test body, so the names can still be checked once
    // run_with has returned.
    std::shared_ptr<framework_test::Recorded> recorded = std::make_shared<framework_test::Recorded>();
};

// Each eval waits for its promise before the next call is made, so the recorded names come out in
// the order of the calls. An ASSERT that fails inside the lambda leaves only the lambda; the check
// of the names after run_with still runs.
TEST_F(BridgeFixture, AppCommandsCarryTheirPayloadAndAnswersSettleThePromise) {
    auto app = framework_test::test_builder(recorded).build(framework_test::test_context());
    framework_test::run_with(*app, [&](framework::App& running) {
        ASSERT_TRUE(framework_test::wait_for_page(running));
        QWebEnginePage* page = running.window("main")->page();

        // Two levels of success are kept apart: the optional is empty when eval got no result at
        // all, while its ok field tells whether the promise was fulfilled or rejected. The
        // accented letter checks that text beyond ASCII survives the way there and back.
        auto ok = eval(page, "window.__LUMENHAVEN_IPC__.invoke('echo', {a: 1, s: 'é'})");
        ASSERT_TRUE(ok);
        EXPECT_TRUE(ok->ok);
        EXPECT_EQ(ok->value["name"], "echo");
        EXPECT_EQ(ok->value["kind"], "json");
        // The arguments come back as JSON text inside a string. Parsing before comparing keeps key
        // order and spacing out of the test.
        EXPECT_EQ(nlohmann::json::parse(ok->value["data"].get<std::string>()),
                  (nlohmann::json{{"a", 1}, {"s", "é"}}));

        // A call without arguments reaches the handler as an empty JSON object, not as null or
        // empty text.
        auto none = eval(page, "window.__LUMENHAVEN_IPC__.invoke('echo')");
        ASSERT_TRUE(none);
        EXPECT_EQ(none->value["data"], "{}");

        auto bytes = eval(page, "window.__LUMENHAVEN_IPC__.invoke('echo', new Uint8Array([0, 1, 255]))");
        ASSERT_TRUE(bytes);
        EXPECT_EQ(bytes->value["kind"], "bytes");
        // 0 and 255 are the ends of the byte range: a byte read as signed would turn 255 into -1,
        // and text handling that stops at a zero would lose everything.
        EXPECT_EQ(bytes->value["data"], (nlohmann::json{0, 1, 255}));

        // A failing command rejects the promise, and the rejection value is the plain string
        // itself, without an Error object or a wrapper around it.
        auto rejected = eval(page, "window.__LUMENHAVEN_IPC__.invoke('fail', {})");
        ASSERT_TRUE(rejected);
        EXPECT_FALSE(rejected->ok);
        EXPECT_EQ(rejected->value, "nope");
    });
    std::lock_guard lock(recorded->mutex);
    EXPECT_EQ(recorded->names, (std::vector<std::string>{"echo", "echo", "echo", "fail"}));
}

TEST_F(BridgeFixture, ManyCallsInFlightAreAnsweredEachToItsOwnPromise) {
    auto app = framework_test::test_builder(recorded).build(framework_test::test_context());
    framework_test::run_with(*app, [&](framework::App& running) {
        ASSERT_TRUE(framework_test::wait_for_page(running));
        // All fifty calls are sent before any answer is awaited. Promise.all orders its results by
        // input position, not by time of settling, so an answer given to the wrong promise shows
        // up as a wrong name at that index: entry 7 must be "n7".
        auto all = eval(running.window("main")->page(),
                        "Promise.all(Array.from({length: 50}, (_, i) => "
                        "window.__LUMENHAVEN_IPC__.invoke('n' + i).then(r => r.name)))");
        ASSERT_TRUE(all);
        ASSERT_TRUE(all->ok);
        ASSERT_EQ(all->value.size(), 50U);
        for (std::size_t i = 0; i < 50; ++i) {
            EXPECT_EQ(all->value[i], "n" + std::to_string(i));
        }
    });
}

// The repeated unit is 1 + 2 + 3 + 4 bytes of UTF-8 for its first four characters, plus a quote
// and a backslash of one byte each: 12 bytes, so 360,000 for 30,000 repeats. The quote and
// backslash also need escaping in JSON, so a piece boundary can fall inside an escape. The script
// returns four comparison results followed by the UTF-8 length of the first answer written as
// JSON.
TEST_F(BridgeFixture, BigAnswersArriveWholeAcrossTheirPieces) {
    auto app = framework_test::test_builder(recorded).build(framework_test::test_context());
    framework_test::run_with(*app, [&](framework::App& running) {
        ASSERT_TRUE(framework_test::wait_for_page(running));
        // Characters of one to four bytes, and answers shifted by one byte each, so that piece boundaries
        // meet every byte of a character; four big answers in flight at once, each joined from its own
        // pieces. A loaded machine may take long to move them all; the wait is for their arrival.
        auto all = eval(running.window("main")->page(), R"JS((() => {
            const big = 'a\u00e9\u20ac\u{1F600}"\\'.repeat(30000);
            const texts = ['', 'x', 'xx', 'xxx'].map((shift) => shift + big);
            const ipc = window.__LUMENHAVEN_IPC__;
            return Promise.all(texts.map((s) => ipc.invoke('echo', {s})))
                .then((answers) => answers.map((a, i) => JSON.parse(a.data).s === texts[i])
                    .concat([new TextEncoder().encode(JSON.stringify(answers[0])).length]));
        })())JS",
                        60000);
        ASSERT_TRUE(all) << "the four big answers never all arrived";
        ASSERT_TRUE(all->ok);
        // The fifth element is compared with itself, so this line fixes the four flags and the
        // array's length of five; the size is judged separately below.
        EXPECT_EQ(all->value, (nlohmann::json{true, true, true, true, all->value[4]}));
        // Many pieces: the answer is several times the piece size.
        EXPECT_GT(all->value[4].get<std::size_t>(), 4 * framework::Bridge::kPieceBytes);
    });
}

// The bridge outlives the page's documents, and each document numbers its calls from 1. A slow answer still
// owed to the document before a reload, as one text or in pieces, must settle nothing in the new document,
// whose first call has the same number; that call gets its own answer.
TEST_F(BridgeFixture, AnAnswerOwedToAnEarlierDocumentNeverSettlesTheNextDocumentsCall) {
    auto app = framework_test::test_builder(recorded).build(framework_test::test_context());
    framework_test::run_with(*app, [&](framework::App& running) {
        ASSERT_TRUE(framework_test::wait_for_page(running));
        QWebEnginePage* page = running.window("main")->page();
        // Returns a copy taken under the lock. The callers wait on the event loop between looks,
        // and holding the mutex through such a wait would block a handler that needs it to record
        // a call.
        const auto held = [&] {
            std::lock_guard lock(recorded->mutex);
            return recorded->held;
        };
        // Loads a new document and makes "hold" its first call; gives that call's responder.
        const auto new_document_holding = [&]() -> std::optional<runtime::CommandResponder> {
            // Counted before the reload, so that the wait further down can tell the new call's
            // responder from those left by earlier documents.
            const std::size_t before = held().size();
            // The spy has to exist before the reload is triggered, or a quick loadFinished would
            // be missed and the wait would run to its timeout.
            QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
            page->triggerAction(QWebEnginePage::Reload);
            // This lambda returns a value, so the ASSERT macros, which return void, cannot be used
            // in it. Each failure becomes an empty optional that the caller asserts on. The
            // signal's single argument is false when the load failed.
            if (!loaded.wait(20000) || !loaded.first().first().toBool()) {
                return std::nullopt;
            }
            // The trailing comma expression makes the script's value true at once. Without it eval
            // would wait for the held promise, which cannot settle until the test resolves it. The
            // outcome is left in window.__got, which starts out undefined because a reload gives
            // the document a new window object.
            if (!eval(page,
                      "window.__LUMENHAVEN_IPC__.invoke('hold').then("
                      "v => { window.__got = {ok: true, v}; },"
                      " e => { window.__got = {ok: false, v: e}; }), true")) {
                return std::nullopt;
            }
            // The script returning does not mean that the call has reached the handler, so the
            // responder is waited for.
            if (!QTest::qWaitFor([&] { return held().size() == before + 1; }, 10000)) {
                return std::nullopt;
            }
            return held().back();
        };
        // The answer is JSON text, as resolve takes it, so a string carries its own quotes.
        struct Case {
            const char* name;
            std::string earlier_answer;
        };
        // The second answer is 200 * 1024 = 204,800 characters, and dump adds two quotes, making
        // 204,802 bytes.
        const Case cases[] = {
            {"small", R"("earlier")"},
            {"in pieces", nlohmann::json(std::string(200 * 1024, 'e')).dump()},
        };
        // Each round loads two documents. The first one's responder is kept while the second
        // document replaces it, so both calls are unanswered when the resolving starts.
        for (const Case& c : cases) {
            auto earlier = new_document_holding();
            ASSERT_TRUE(earlier) << c.name;
            auto current = new_document_holding();
            ASSERT_TRUE(current) << c.name;
            // Answered in this order, the earlier answer reaches the page first.
            earlier->resolve(c.earlier_answer);
            current->resolve(R"("current")");
            auto got = framework_test::JsResult{};
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    // Until the promise settles, window.__got is undefined and the value stays
                    // null, which keeps the wait going. An eval without a result counts as not
                    // settled yet. The slice keeps a failure message short: if the long earlier
                    // answer had won, v would be twenty letters e instead of "current".
                    auto seen = eval(page,
                                     "window.__got && {ok: window.__got.ok,"
                                     " v: String(window.__got.v).slice(0, 20)}");
                    got = seen.value_or(framework_test::JsResult{});
                    return !got.value.is_null();
                },
                10000))
                << c.name;
            EXPECT_EQ(got.value, (nlohmann::json{{"ok", true}, {"v", "current"}})) << c.name;
        }
    });
}

// A script of the page that has the web channel but not the key: what a foreign script could do.
TEST_F(BridgeFixture, CallsWithoutTheKeyAreRefusedBeforeTheHandler) {
    auto app = framework_test::test_builder(recorded).build(framework_test::test_context());
    framework_test::run_with(*app, [&](framework::App& running) {
        ASSERT_TRUE(framework_test::wait_for_page(running));
        QWebEnginePage* page = running.window("main")->page();
        // Qt's own client library, read from its resources. The page needs it before the forged
        // script can construct a QWebChannel, so it is submitted first.
        QFile library(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        ASSERT_TRUE(library.open(QIODevice::ReadOnly));
        page->runJavaScript(QString::fromUtf8(library.readAll()));
        // The call goes straight to the channel object and picks its own document name and number.
        // The resolved signal reaches whoever is connected, so the listener filters on exactly
        // that pair. %1 stands bare in the argument list, so the keys below bring their own
        // JavaScript quotes.
        const char* forged = R"JS(new Promise((resolve) => {
            new QWebChannel(qt.webChannelTransport, (channel) => {
                const bridge = channel.objects.bridge;
                bridge.resolved.connect((doc, id, ok, json) => {
                    if (doc === 'forged' && id === 777) resolve({ok, json});
                });
                bridge.invoke(%1, 777, 'echo', 'json', '{}', 'forged');
            });
        }))JS";
        for (const QString& key : {QStringLiteral("'AAAAAAAAAAAAAAAAAAAA'"), QStringLiteral("''")}) {
            auto answer = eval(page, QString::fromUtf8(forged).arg(key));
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->value["ok"], false);
            // The signal hands over raw JSON text that nothing here parses, hence the quotes
            // inside the expected string.
            EXPECT_EQ(answer->value["json"], "\"call refused: invalid invoke key\"");
        }
    });
    // An echo that had got through would have recorded its name, so an empty list shows that the
    // refusal came before the handler.
    std::lock_guard lock(recorded->mutex);
    EXPECT_TRUE(recorded->names.empty());
}

TEST_F(BridgeFixture, FramesInsideThePageGetNeitherTheBridgeNorTheChannel) {
    // Both pages are served from the same origin. That lets the outer page look into the frame's
    // window; across origins contentDocument would be null and the checks below could not be made.
    auto context = framework_test::test_context(
        {{"/framed.html",
          "<!doctype html><html><body><iframe id=f src=\"/child.html\"></iframe></body></html>"},
         {"/child.html", "<!doctype html><html><body>child</body></html>"}});
    context.windows[0].url = "framed.html";
    auto app = framework_test::test_builder(recorded).build(std::move(context));
    framework_test::run_with(*app, [&](framework::App& running) {
        ASSERT_TRUE(framework_test::wait_for_page(running));
        QWebEnginePage* page = running.window("main")->page();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                auto loaded =
                    eval(page, "document.getElementById('f').contentDocument.readyState === 'complete'");
                return loaded && loaded->value == true;
            },
            10000));
        // typeof turns a missing property into the string "undefined", which can be returned as a
        // value, and it does not throw when the name does not exist.
        auto frame = eval(page,
                          "[typeof document.getElementById('f').contentWindow.__LUMENHAVEN_IPC__,"
                          " typeof document.getElementById('f').contentWindow.qt]");
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->value, (nlohmann::json{"undefined", "undefined"}));
    });
}

// The application's scripts run in order after the framework's and before the page's own script.
TEST_F(BridgeFixture, TheApplicationsPageScriptsRunBeforeThePagesOwnScript) {
    // The inline script in the head takes a copy with slice as it runs, so anything an application
    // script added later would not appear in seenByPage.
    auto context = framework_test::test_context(
        {{"/seen.html",
          "<!doctype html><html><head><script>window.seenByPage = window.fromApp.slice();</script>"
          "</head></html>"}});
    context.windows[0].url = "seen.html";
    // The first script creates the array and notes whether the framework's object is already
    // there; the second needs that array to push to. In the wrong order the push would throw and
    // "second" would be missing from the result.
    context.page_scripts = {"window.fromApp = [typeof window.__LUMENHAVEN_IPC__];",
                            "window.fromApp.push('second');"};
    auto app = framework_test::test_builder(recorded).build(std::move(context));
    framework_test::run_with(*app, [&](framework::App& running) {
        ASSERT_TRUE(framework_test::wait_for_page(running));
        auto seen = eval(running.window("main")->page(), "window.seenByPage");
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->value, (nlohmann::json{"object", "second"}));
    });
}

TEST_F(BridgeFixture, TopFrameNavigationOffTheAppOriginIsRefused) {
    auto context = framework_test::test_context({{"/second.html", "<!doctype html><title>second</title>"}});
    auto app = framework_test::test_builder(recorded).build(std::move(context));
    framework_test::run_with(*app, [&](framework::App& running) {
        ASSERT_TRUE(framework_test::wait_for_page(running));
        QWebEnginePage* page = running.window("main")->page();
        // Loopback and closed port: even if the refusal failed, nothing leaves the machine. A refused
        // navigation starts and then stops; the test waits for that end rather than a time.
        const QUrl elsewhere(QStringLiteral("http://127.0.0.1:9/elsewhere"));
        // Declared before the context object on purpose of lifetime: locals are destroyed in
        // reverse, so the connection is cut before the vector that its lambda writes to is gone.
        std::vector<QWebEngineLoadingInfo::LoadStatus> statuses;
        QObject listening;
        QObject::connect(page, &QWebEnginePage::loadingChanged, &listening,
                         [&](const QWebEngineLoadingInfo& info) {
                             // Only loads of the refused address count; the status changes of
                             // other loads would end the wait too early.
                             if (info.url() == elsewhere) {
                                 statuses.push_back(info.status());
                             }
                         });
        page->runJavaScript(QStringLiteral("location.href = '%1'").arg(elsewhere.toString()));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !statuses.empty() && statuses.back() != QWebEngineLoadingInfo::LoadStartedStatus; },
            10000));
        // The refused navigation leaves the page on the document it had.
        EXPECT_EQ(page->url().toString().toStdString(), "lumenhaven://localhost/index.html");
        // A new window is refused too: window.open gives nothing, or a window that the refusal closes.
        auto opened =
            eval(page,
                 "new Promise(r => { const w = window.open('lumenhaven://localhost/second.html');"
                 " const closed = () => (w === null || w.closed) ? r(true) : setTimeout(closed, 10);"
                 " closed(); })");
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened->value, true);
        // The host side must agree with the page: no second window was left in the app's list.
        EXPECT_EQ(running.windows().size(), 1U);
        // Within the origin the page may move.
        page->runJavaScript("location.href = 'lumenhaven://localhost/second.html'");
        // The title comes from second.html itself, so it shows that the document really loaded and
        // not merely that the navigation was let through.
        EXPECT_TRUE(QTest::qWaitFor([&] { return page->title() == QStringLiteral("second"); }, 10000));
    });
}

TEST_F(BridgeFixture, PluginCommandsFollowThePermissionTable) {
    auto app = framework_test::test_builder(recorded).build(framework_test::test_context());
    framework_test::run_with(*app, [&](framework::App& running) {
        ASSERT_TRUE(framework_test::wait_for_page(running));
        QWebEnginePage* page = running.window("main")->page();
        // call is JavaScript text placed between the parentheses of invoke, so it can hold a
        // second argument. value is the result when ok is true and the rejection value otherwise.
        struct Case {
            const char* call;
            bool ok;
            nlohmann::json value;
        };
        // The rows cover different ends of a call: an allowed command that answers, a command
        // refused by the permission table, one that is not supported, and one whose argument has
        // the wrong type. is_visible is false because this test never shows the window; the window
        // command test calls show first and expects true.
        const Case cases[] = {
            {"'plugin:app|version'", true, "1.2.3"},
            {"'plugin:app|name'", true, "Testapp"},
            {"'plugin:app|identifier'", true, "org.example.testapp"},
            {"'plugin:window|is_visible'", true, false},
            {"'plugin:window|close'", false, "Command plugin:window|close not allowed by ACL"},
            {"'plugin:fs|read_file'", false, "Command plugin:fs|read_file not allowed by ACL"},
            {"'plugin:dialog|message'", false, "Command plugin:dialog|message not allowed by ACL"},
            {"'plugin:menu|new'", false, "Command plugin:menu|new not supported"},
            {"'plugin:window|set_fullscreen', {value: 'yes'}", false,
             "invalid args `value` for command `set_fullscreen`: expected a boolean"},
        };
        for (const Case& c : cases) {
            auto answer = eval(page, QStringLiteral("window.__LUMENHAVEN_IPC__.invoke(%1)").arg(c.call));
            ASSERT_TRUE(answer) << c.call;
            EXPECT_EQ(answer->ok, c.ok) << c.call;
            EXPECT_EQ(answer->value, c.value) << c.call;
        }
        // window.alert and window.confirm show nothing; confirm answers false.
        auto confirm = eval(page, "(alert('x'), confirm('y'))");
        // The comma expression runs alert first and yields confirm's value, so getting a result at
        // all shows that neither call left the page waiting for a user.
        ASSERT_TRUE(confirm);
        EXPECT_EQ(confirm->value, false);
    });
    std::lock_guard lock(recorded->mutex);
    EXPECT_TRUE(recorded->names.empty()) << "plugin commands never reach the app's handler";
}

TEST_F(BridgeFixture, EventsReachListenersFromAnyThreadUntilTheyUnlisten) {
    auto app = framework_test::test_builder(recorded).build(framework_test::test_context());
    framework_test::run_with(*app, [&](framework::App& running) {
        ASSERT_TRUE(framework_test::wait_for_page(running));
        QWebEnginePage* page = running.window("main")->page();
        // The script's promise is fulfilled only after listen has handed back its unlisten
        // function, so the listener is in place before the first event is sent. The function is
        // kept on the window for later use.
        auto listening =
            eval(page,
                 "(window.__got = [], window.__LUMENHAVEN_IPC__.listen('account-changed', "
                 "p => window.__got.push(p)).then(u => { window.__unlisten = u; return true; }))");
        ASSERT_TRUE(listening && listening->ok);
        EXPECT_TRUE(running.has_listener("account-changed"));

        // Sent from a thread other than the one running the test and joined before the wait. The
        // event with another name must not be counted: two entries are expected from three emits.
        std::thread([&running] {
            running.emit("account-changed", R"({"n":1})");
            running.emit("other-event", R"({"n":99})");
            running.emit("account-changed", "null");
        }).join();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                auto got = eval(page, "window.__got.length");
                return got && got->value == 2;
            },
            5000));
        // Payloads are JSON text and arrive as parsed values in sending order: the object first,
        // then a real null rather than the string "null".
        auto got = eval(page, "window.__got");
        EXPECT_EQ(got->value, (nlohmann::json{{{"n", 1}}, nullptr}));

        // The page's own emit reaches its listeners too.
        ASSERT_TRUE(eval(page,
                         "window.__LUMENHAVEN_IPC__.invoke('plugin:event|emit', "
                         "{event: 'account-changed', payload: 'self'})"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return eval(page, "window.__got.length")->value == 3; }, 5000));

        ASSERT_TRUE(eval(page, "window.__unlisten()"));
        // Unlistening has to take effect on the app's side as well, and that may come after the
        // page's call returns. Emitting sooner could still find the old listener.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !running.has_listener("account-changed"); }, 5000));
        // Events reach the page in the order they were sent: once one that the page still hears has come,
        // an event sent before it would have come too.
        ASSERT_TRUE(
            eval(page, "window.__LUMENHAVEN_IPC__.listen('later', () => { window.__later = true; })"));
        running.emit("account-changed", R"({"n":2})");
        running.emit("later", "null");
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                auto later = eval(page, "window.__later === true");
                return later && later->value == true;
            },
            5000));
        // Still three: two from the thread and one from the page's own emit. The payload with n =
        // 2 was sent after unlistening and added nothing.
        EXPECT_EQ(eval(page, "window.__got.length")->value, 3);
    });
}

TEST_F(BridgeFixture, WindowCommandsDriveTheWindow) {
    auto app = framework_test::test_builder(recorded).build(framework_test::test_context());
    framework_test::run_with(*app, [&](framework::App& running) {
        ASSERT_TRUE(framework_test::wait_for_page(running));
        framework::Window* window = running.window("main");
        window->show();
        // Maximized before the page asks for fullscreen, so that there is a state other than
        // normal to come back to at the end.
        window->setWindowState(Qt::WindowMaximized);
        QWebEnginePage* page = window->page();
        EXPECT_EQ(eval(page, "window.__LUMENHAVEN_IPC__.invoke('plugin:window|is_visible')")->value, true);
        // The value must be a JSON boolean; the permission table test shows a string being
        // rejected. Each change is read back through is_fullscreen, so the setter and the getter
        // are checked against each other.
        ASSERT_TRUE(
            eval(page, "window.__LUMENHAVEN_IPC__.invoke('plugin:window|set_fullscreen', {value: true})")
                ->ok);
        EXPECT_EQ(eval(page, "window.__LUMENHAVEN_IPC__.invoke('plugin:window|is_fullscreen')")->value, true);
        ASSERT_TRUE(
            eval(page, "window.__LUMENHAVEN_IPC__.invoke('plugin:window|set_fullscreen', {value: false})")
                ->ok);
        EXPECT_EQ(eval(page, "window.__LUMENHAVEN_IPC__.invoke('plugin:window|is_fullscreen')")->value,
                  false);
        // Leaving fullscreen returns to the maximized state it came from.
        EXPECT_TRUE(window->windowState().testFlag(Qt::WindowMaximized));
    });
}

}  // namespace
