#include "framework/schemes.h"

#include <QBuffer>
#include <QFile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "framework/call_gate.h"

namespace framework {
namespace {

void register_one(std::string_view name) {
    QWebEngineUrlScheme scheme(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // CorsEnabled: the page's module script is loaded in cross-origin mode and is blocked without it.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

// The path exactly as requested, percent-encoding kept, without query or fragment.
std::string encoded_path(const QUrl& url) {
    return url.path(QUrl::FullyEncoded).toStdString();
}

// The job keeps reading from the device after this returns; the buffer dies with the job.
void reply_with(QWebEngineUrlRequestJob* job, const QByteArray& content_type, QByteArray body) {
    auto* buffer = new QBuffer(job);
    buffer->setData(std::move(body));
    buffer->open(QIODevice::ReadOnly);
    job->reply(content_type, buffer);
}

}  // namespace

void register_schemes() {
    register_one(kAppScheme);
    register_one(kAssetScheme);
}

AppSchemeHandler::AppSchemeHandler(PageLookup lookup, HeldAnswers& held, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), lookup_(std::move(lookup)), held_(held) {}

void AppSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    if (job->requestUrl().host() != QStringLiteral("localhost")) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    const std::string path = encoded_path(job->requestUrl());
    if (path.starts_with(kHeldAnswerPath)) {
        serve_held(job, std::string_view(path).substr(kHeldAnswerPath.size()));
        return;
    }
    auto response = lookup_ ? lookup_(path) : std::nullopt;
    if (!response) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    reply_with(job, QByteArray::fromStdString(response->content_type),
               QByteArray::fromStdString(response->body));
}

void AppSchemeHandler::serve_held(QWebEngineUrlRequestJob* job, std::string_view id) {
    // A request from another origin (a frame of its own origin, another page) is refused before the answer is
    // looked up, so it neither reads nor spends it.
    const std::string initiator = origin_of(job->initiator().toString(QUrl::FullyEncoded).toStdString());
    if (job->requestMethod() != QByteArrayLiteral("GET") || initiator != kAppOrigin) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    auto body = held_.take(id);
    if (!body) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    reply_with(job, QByteArrayLiteral("application/json"), std::move(*body));
}

AssetSchemeHandler::AssetSchemeHandler(AssetResolver resolver, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), resolver_(std::move(resolver)) {}

void AssetSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    if (job->requestUrl().host() != QStringLiteral("localhost") || !resolver_) {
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
