#pragma once
// The web page of a window: keeps the page on its own origin, opens no new windows and shows no script
// dialogs.

#include <QWebEnginePage>
#include <functional>

namespace framework {

class WebPage final : public QWebEnginePage {
    Q_OBJECT
  public:
    // `top_level_allowed` decides whether the top frame may navigate to a URL.
    WebPage(QWebEngineProfile* profile, std::function<bool(const QUrl&)> top_level_allowed, QObject* parent);

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl& origin, const QString& message) override;
    bool javaScriptConfirm(const QUrl& origin, const QString& message) override;
    bool javaScriptPrompt(const QUrl& origin, const QString& message, const QString& default_value,
                          QString* result) override;

  private:
    std::function<bool(const QUrl&)> top_level_allowed_;
};

}  // namespace framework
