#include "framework/schemes.h"

#include <QBuffer>
#include <QFile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace framework {
namespace {

void register_one(std::string_view name) {
    QWebEngineUrlScheme scheme(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // CorsEnabled: the page's module script is loaded in cross-origin mode and is blocked without it.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

// Qt gives the origin of the document that asked, "null" for an opaque one (a sandboxed or data: frame),
// and nothing for a load that the program itself started (the window's page, loaded or set by the app).
// The page's own navigations and reloads, its files and its images carry its origin.
bool asked_by_app(const QWebEngineUrlRequestJob& job, const OriginCheck& own_origin) {
    const QUrl initiator = job.initiator();
    return initiator.isEmpty() || (own_origin && own_origin(initiator));
}

// The path exactly as requested, percent-encoding kept, without query or fragment.
std::string encoded_path(const QUrl& url) {
    return url.path(QUrl::FullyEncoded).toStdString();
}

}  // namespace

void register_schemes() {
    register_one(kAppScheme);
    register_one(kAssetScheme);
}

AppSchemeHandler::AppSchemeHandler(PageLookup lookup, OriginCheck own_origin, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), lookup_(std::move(lookup)), own_origin_(std::move(own_origin)) {}

void AppSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    if (!asked_by_app(*job, own_origin_)) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    if (job->requestUrl().host() != QStringLiteral("localhost")) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto response = lookup_ ? lookup_(encoded_path(job->requestUrl())) : std::nullopt;
    if (!response) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The job keeps reading from the device after this returns; the buffer dies with the job.
    auto* buffer = new QBuffer(job);
    buffer->setData(QByteArray::fromStdString(response->body));
    buffer->open(QIODevice::ReadOnly);
    job->reply(QByteArray::fromStdString(response->content_type), buffer);
}

AssetSchemeHandler::AssetSchemeHandler(AssetResolver resolver, OriginCheck own_origin, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent),
      resolver_(std::move(resolver)),
      own_origin_(std::move(own_origin)) {}

void AssetSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    if (job->requestUrl().host() != QStringLiteral("localhost") || !resolver_ ||
        !asked_by_app(*job, own_origin_)) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const AssetAnswer answer = resolver_(encoded_path(job->requestUrl()));
    switch (answer.status) {
        case AssetAnswer::Status::forbidden:
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        case AssetAnswer::Status::not_found:
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        case AssetAnswer::Status::ok:
            break;
    }
    auto* file = new QFile(QString::fromStdString(answer.file.string()), job);
    if (!file->open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    job->reply(QByteArray::fromStdString(answer.content_type), file);
}

}  // namespace framework
