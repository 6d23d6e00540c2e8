#pragma once
// The two URL schemes the framework serves: the application scheme with the app's own files, and the asset
// scheme with local files inside the app's scope. Both answer only the app's own documents: a CORS-enabled
// scheme of this Qt version lets any requesting origin read its responses, so a document of another origin
// (a sandboxed or data: frame) is refused before anything is read.

#include <QWebEngineUrlSchemeHandler>
#include <functional>

#include "framework/context.h"

namespace framework {

// Must run before QApplication is constructed; Chromium reads the scheme list once at start-up.
void register_schemes();

// Whether a document of this origin ("scheme://host[:port]") is one of the app's own.
using OriginCheck = std::function<bool(const QUrl& origin)>;

class AppSchemeHandler final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
  public:
    AppSchemeHandler(PageLookup lookup, OriginCheck own_origin, QObject* parent);
    void requestStarted(QWebEngineUrlRequestJob* job) override;

  private:
    PageLookup lookup_;
    OriginCheck own_origin_;
};

// Whole files only: a scheme handler of this Qt version can set neither the status code nor headers, so a
// byte-range request gets the complete file.
class AssetSchemeHandler final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
  public:
    AssetSchemeHandler(AssetResolver resolver, OriginCheck own_origin, QObject* parent);
    void requestStarted(QWebEngineUrlRequestJob* job) override;

  private:
    AssetResolver resolver_;
    OriginCheck own_origin_;
};

}  // namespace framework
