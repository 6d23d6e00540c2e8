#include "framework/page.h"

namespace framework {

WebPage::WebPage(QWebEngineProfile* profile, std::function<bool(const QUrl&)> top_level_allowed,
                 QObject* parent)
    : QWebEnginePage(profile, parent), top_level_allowed_(std::move(top_level_allowed)) {}

bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType /*type*/, bool is_main_frame) {
    // A top frame that left the app's origin would keep a page that the bridge refuses, or worse, show
    // outside content in the app's window. Frames inside the page may load what the page chooses.
    return !is_main_frame || top_level_allowed_(url);
}

QWebEnginePage* WebPage::createWindow(WebWindowType /*type*/) {
    return nullptr;
}

// The page's alert and confirm are refused: no dialog, confirm answers false.
void WebPage::javaScriptAlert(const QUrl& /*origin*/, const QString& /*message*/) {}

bool WebPage::javaScriptConfirm(const QUrl& /*origin*/, const QString& /*message*/) {
    return false;
}

bool WebPage::javaScriptPrompt(const QUrl& /*origin*/, const QString& /*message*/,
                               const QString& /*default_value*/, QString* /*result*/) {
    return false;
}

}  // namespace framework
