#pragma once
// The two URL schemes the framework serves: the application scheme with the app's own files and the bridge's
// held answers, and the asset scheme with local files inside the app's scope.

#include <QWebEngineUrlSchemeHandler>

#include "framework/context.h"
#include "framework/held_answers.h"

namespace framework {

// Must run before QApplication is constructed; Chromium reads the scheme list once at start-up.
void register_schemes();

// Held answers (framework/held_answers.h) go only to a GET whose initiator is the app's own origin; a refused
// request leaves the answer held.
class AppSchemeHandler final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
  public:
    AppSchemeHandler(PageLookup lookup, HeldAnswers& held, QObject* parent);
    void requestStarted(QWebEngineUrlRequestJob* job) override;

  private:
    void serve_held(QWebEngineUrlRequestJob* job, std::string_view id);

    PageLookup lookup_;
    HeldAnswers& held_;
};

// Whole files only: a scheme handler of this Qt version can set neither the status code nor headers, so a
// byte-range request gets the complete file.
class AssetSchemeHandler final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
  public:
    AssetSchemeHandler(AssetResolver resolver, QObject* parent);
    void requestStarted(QWebEngineUrlRequestJob* job) override;

  private:
    AssetResolver resolver_;
};

}  // namespace framework
