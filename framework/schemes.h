#pragma once
// The two URL schemes the framework serves: the application scheme with the app's own files, and the asset
// scheme with local files inside the app's scope.

#include <QWebEngineUrlSchemeHandler>

#include "framework/context.h"

namespace framework {

// Must run before QApplication is constructed; Chromium reads the scheme list once at start-up.
void register_schemes();

class AppSchemeHandler final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
  public:
    AppSchemeHandler(PageLookup lookup, QObject* parent);
    void requestStarted(QWebEngineUrlRequestJob* job) override;

  private:
    PageLookup lookup_;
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
