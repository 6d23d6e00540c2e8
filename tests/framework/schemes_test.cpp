// The two schemes through a real page: app files from the lookup, local files through the asset decision.
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include "harness.h"
#include "support/temp_home.h"

using framework_test::eval;

namespace {

// Loads `src` as an image in the page; "load" or "error".
QString image_outcome(QWebEnginePage* page, const QString& src) {
    auto result = eval(page, QStringLiteral("new Promise(r => { const i = new Image();"
                                            " i.onload = () => r('load:' + i.naturalWidth);"
                                            " i.onerror = () => r('error'); i.src = '%1'; })")
                                 .arg(src));
    return result ? QString::fromStdString(result->value.get<std::string>()) : QStringLiteral("timeout");
}

TEST(Schemes, AppSchemeServesTheLookupAndAssetSchemeFollowsItsDecision) {
    const auto dir = test_support::make_temp_dir("assets");
    ASSERT_TRUE(QImage(3, 2, QImage::Format_RGB32).save(QString::fromStdString((dir / "ok.png").string())));
    ASSERT_TRUE(
        QImage(3, 2, QImage::Format_RGB32).save(QString::fromStdString((dir / "secret.png").string())));

    std::vector<std::string> asked;
    auto context = framework_test::test_context({{"/style.css", "body { color: rgb(1, 2, 3); }"}});
    context.assets = [&](std::string_view encoded) {
        asked.emplace_back(encoded);
        const std::string name(encoded.substr(encoded.rfind("%2F") + 3));
        framework::AssetAnswer answer;
        if (name.find("secret") != std::string::npos) {
            answer.status = framework::AssetAnswer::Status::forbidden;
        } else if (std::filesystem::exists(dir / name)) {
            answer = {framework::AssetAnswer::Status::ok, dir / name, "image/png"};
        }
        return answer;
    };
    auto recorded = std::make_shared<framework_test::Recorded>();
    auto app = framework_test::test_builder(recorded).build(std::move(context));
    framework_test::run_with(*app, [&](framework::App& running) {
        ASSERT_TRUE(framework_test::wait_for_page(running));
        QWebEnginePage* page = running.window("main")->page();
        EXPECT_EQ(page->title(), QStringLiteral("test page"));

        auto convert = eval(page, "window.__LUMENHAVEN_IPC__.convertFileSrc('/a b/ok.png')");
        ASSERT_TRUE(convert);
        EXPECT_EQ(convert->value, "asset://localhost/%2Fa%20b%2Fok.png");

        const QString base =
            QStringLiteral("asset://localhost/") +
            QString::fromUtf8(QUrl::toPercentEncoding(QString::fromStdString(dir.string() + "/")));
        EXPECT_EQ(image_outcome(page, base + "ok.png"), QStringLiteral("load:3"));
        EXPECT_EQ(image_outcome(page, base + "secret.png"), QStringLiteral("error"));
        EXPECT_EQ(image_outcome(page, base + "missing.png"), QStringLiteral("error"));
        // Another host on the asset scheme never reaches the decision.
        EXPECT_EQ(image_outcome(page, "asset://elsewhere/%2Fetc%2Fpasswd"), QStringLiteral("error"));

        // A style sheet from the app scheme applies to the page.
        auto styled =
            eval(page,
                 "new Promise(r => { const l = document.createElement('link'); l.rel = 'stylesheet';"
                 " l.href = '/style.css'; l.onload = () => r(getComputedStyle(document.body).color);"
                 " l.onerror = () => r('error'); document.head.appendChild(l); })");
        ASSERT_TRUE(styled);
        EXPECT_EQ(styled->value, "rgb(1, 2, 3)");
    });
    // The decision receives the path still encoded, exactly as requested.
    ASSERT_EQ(asked.size(), 3U);
    EXPECT_EQ(asked[0],
              "/" + QUrl::toPercentEncoding(QString::fromStdString(dir.string() + "/ok.png")).toStdString());
    std::filesystem::remove_all(dir);
}

// A document of another origin inside the page (a sandboxed frame, a data: frame) tries to read the app's
// file and a local image through both schemes; only the page's own documents are answered. The same script
// in a frame of the page's own origin shows that the reads work when they are allowed.
TEST(Schemes, OnlyTheAppsOwnDocumentsAreAnswered) {
    const auto dir = test_support::make_temp_dir("assets");
    ASSERT_TRUE(QImage(3, 2, QImage::Format_RGB32).save(QString::fromStdString((dir / "ok.png").string())));
    int decisions = 0;
    auto context = framework_test::test_context({{"/private.txt", "PRIVATE"}});
    context.assets = [&](std::string_view) {
        ++decisions;
        return framework::AssetAnswer{framework::AssetAnswer::Status::ok, dir / "ok.png", "image/png"};
    };
    auto recorded = std::make_shared<framework_test::Recorded>();
    auto app = framework_test::test_builder(recorded).build(std::move(context));
    framework_test::run_with(*app, [&](framework::App& running) {
        ASSERT_TRUE(framework_test::wait_for_page(running));
        QWebEnginePage* page = running.window("main")->page();
        const QString image =
            QStringLiteral("asset://localhost/") +
            QString::fromUtf8(QUrl::toPercentEncoding(QString::fromStdString((dir / "ok.png").string())));
        // Reads the app's file and the image (as data and as an image) and posts what it got to the page; a
        // read keeps the capitals of the text: "PRIVATE", and "PNGIHDR" from the image's header.
        const QString reader = QStringLiteral(R"JS(
            const read = (url) => new Promise((done) => {
              const request = new XMLHttpRequest();
              request.open('GET', url);
              request.onload = () => done(request.status + ' ' + request.responseText.replace(/[^A-Z]/g, '').slice(0, 7));
              request.onerror = () => done('refused');
              request.send();
            });
            const show = (url) => new Promise((done) => {
              const picture = new Image();
              picture.onload = () => done('shown');
              picture.onerror = () => done('refused');
              picture.src = url;
            });
            Promise.all([read('lumenhaven://localhost/private.txt'), read('%1'), show('%1')])
              .then((got) => parent.postMessage({who: WHO, got}, '*'));
        )JS")
                                   .arg(image);
        // Settles once all three frames have told what they got, however long a busy machine takes; what
        // has come so far stays in window.__seen for the failure's message.
        auto seen = eval(page,
                         QStringLiteral(R"JS(new Promise((done) => {
            const reader = %1;
            const seen = window.__seen = {};
            window.addEventListener('message', (event) => {
              seen[event.data.who] = event.data.got;
              if (Object.keys(seen).length === 3) done(seen);
            });
            const frame = (who, setup) => {
              const element = document.createElement('iframe');
              setup(element, '<script>const WHO = "' + who + '";' + reader + '</' + 'script>');
              document.body.append(element);
            };
            frame('sandboxed', (f, html) => { f.sandbox = 'allow-scripts'; f.srcdoc = html; });
            frame('data', (f, html) => { f.src = 'data:text/html,' + encodeURIComponent(html); });
            frame('own origin', (f, html) => { f.srcdoc = html; });
        }))JS")
                             .arg(QString::fromStdString(nlohmann::json(reader.toStdString()).dump())),
                         60000);
        if (!seen) {
            const auto so_far = eval(page, "window.__seen");
            FAIL() << "not every frame told what it got; so far: " << (so_far ? so_far->value.dump() : "?");
        }
        const nlohmann::json refused = {"refused", "refused", "refused"};
        EXPECT_EQ(seen->value, (nlohmann::json{{"sandboxed", refused},
                                               {"data", refused},
                                               {"own origin", {"200 PRIVATE", "200 PNGIHDR", "shown"}}}));
    });
    // Refused before the asset decision: only the own-origin frame's two requests reached it.
    EXPECT_EQ(decisions, 2);
    std::filesystem::remove_all(dir);
}

}  // namespace
