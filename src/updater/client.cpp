/*
 * Fetches the update manifest and downloads the artifact it names. check() turns the reply into an
 * offer, no offer or an error; download() streams the body into memory through a chunk callback
 * that reports progress and stops at a bad status or too many bytes. The callback leaves its
 * verdict in a Transfer, which the coroutine reads after the request has ended. The bytes are
 * returned after minisign verification succeeds, and any failure before that yields an
 * UpdaterError.
 */
#include "updater/client.h"

#include <charconv>

#include "runtime/http/http_client.h"
#include "runtime/text/json.h"
#include "updater/minisign.h"

namespace updater {

namespace {

using Kind = UpdaterError::Kind;

// The body's length as the server announced it; nothing when absent, malformed, or when the body is
// compressed on the wire (the length would then count other bytes than the page's progress does).
std::optional<std::uint64_t> announced_length(const runtime::HttpHeaders& headers) {
    // Names are matched exactly in lower case. The loop runs through all headers because a
    // content-encoding may follow the length and void it; of several valid lengths the last one
    // counts.
    std::optional<std::uint64_t> length;
    for (const auto& [name, value] : headers) {
        if (name == "content-encoding" && value != "identity") {
            return std::nullopt;
        }
        if (name == "content-length") {
            std::uint64_t parsed = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), parsed);
            // from_chars stops at the first character that is no digit, so the end check refuses
            // "12a" and "12, 12"; a number beyond 64 bits comes back as an error.
            if (error != std::errc() || end != value.data() + value.size() || value.empty()) {
                return std::nullopt;
            }
            length = parsed;
        }
    }
    return length;
}

// What the chunk callback saw; touched only by the HTTP thread while the request runs.
struct Transfer {
    std::string body;
    // Set once the first piece has passed the status and length checks; still false after a good
    // reply means that no piece came.
    bool started = false;
    // 0 means not refused.
    std::uint16_t refused_status = 0;
    bool too_large = false;
};

}  // namespace

nlohmann::ordered_json download_event_payload(const DownloadEvent& event) {
    // The ordered type keeps insertion order, so "event" is written ahead of "data".
    nlohmann::ordered_json payload;
    switch (event.kind) {
        case DownloadEvent::Kind::started:
            payload["event"] = "Started";
            payload["data"]["contentLength"] = runtime::json::or_null(event.content_length);
            break;
        case DownloadEvent::Kind::progress:
            payload["event"] = "Progress";
            payload["data"]["chunkLength"] = event.chunk_length;
            break;
        case DownloadEvent::Kind::finished:
            payload["event"] = "Finished";
            break;
    }
    return payload;
}

Client::Client(runtime::HttpClient& http, Settings settings, std::string current_version,
               std::string platform_key)
    : http_(http),
      settings_(std::move(settings)),
      current_version_(std::move(current_version)),
      platform_key_(std::move(platform_key)) {}

// Success with an empty optional means there is nothing to offer, which callers must tell apart
// from an error.
boost::asio::awaitable<std::expected<std::optional<Update>, UpdaterError>> Client::check() {
    runtime::HttpRequest request(settings_.endpoint);
    request.headers.emplace_back("Accept", "application/json");
    request.timeout = kManifestTimeout;
    const runtime::HttpResult reply = co_await http_.send(std::move(request));
    if (!reply) {
        co_return std::unexpected(
            UpdaterError{Kind::manifest_request, std::string(runtime::http_error_code(reply.error()))});
    }
    // Other success codes such as 204 are refused too; the number becomes the error's detail.
    if (reply->status != 200) {
        co_return std::unexpected(UpdaterError{Kind::manifest_status, std::to_string(reply->status)});
    }
    const auto manifest = parse_manifest(reply->body);
    if (!manifest) {
        co_return std::unexpected(manifest.error());
    }
    co_return offered_update(*manifest, current_version_, platform_key_);
}

boost::asio::awaitable<std::expected<std::string, UpdaterError>> Client::download(Update update,
                                                                                  ProgressSink sink) {
    // Lives in the coroutine's frame, as does sink, so the callback's references hold while the
    // request is awaited.
    Transfer transfer;
    const auto on_chunk = [&transfer, &sink](const runtime::HttpChunk& chunk) {
        // Status and headers are judged on the first piece, before anything is stored or reported,
        // so an error page's body never counts as progress.
        if (!transfer.started) {
            if (chunk.status != 200) {
                transfer.refused_status = chunk.status;
                return false;
            }
            const auto length = announced_length(chunk.headers);
            if (length && *length > kMaxArtifactBytes) {
                transfer.too_large = true;
                return false;
            }
            transfer.started = true;
            sink(DownloadEvent{DownloadEvent::Kind::started, length});
        }
        // The announced length may be missing or too low, so the running total is checked as well.
        // Exactly 512 MiB still passes, one byte more does not.
        if (transfer.body.size() + chunk.data.size() > kMaxArtifactBytes) {
            transfer.too_large = true;
            return false;
        }
        transfer.body.append(chunk.data);
        // Carries the size of this piece, not the total; the receiver adds them up.
        sink(DownloadEvent{DownloadEvent::Kind::progress, std::nullopt, chunk.data.size()});
        return true;
    };
    runtime::HttpRequest request(update.artifact.url);
    request.headers.emplace_back("Accept", "application/octet-stream");
    request.timeout = kDownloadTimeout;
    const runtime::HttpResult reply = co_await http_.send_streaming(std::move(request), on_chunk);
    // The callback's verdicts come before the reply's own error: a request it stopped would
    // otherwise be reported as a failed download instead of the real cause.
    if (transfer.refused_status != 0) {
        co_return std::unexpected(
            UpdaterError{Kind::download_status, std::to_string(transfer.refused_status)});
    }
    if (transfer.too_large) {
        co_return std::unexpected(UpdaterError{Kind::too_large});
    }
    if (!reply) {
        co_return std::unexpected(
            UpdaterError{Kind::download_request, std::string(runtime::http_error_code(reply.error()))});
    }
    // A refusal without a body never reached the callback, so the status is checked here too.
    if (reply->status != 200) {
        co_return std::unexpected(UpdaterError{Kind::download_status, std::to_string(reply->status)});
    }
    if (!transfer.started) {
        // An empty body sends no piece; the page still sees the download begin and end.
        sink(DownloadEvent{DownloadEvent::Kind::started, announced_length(reply->headers)});
    }
    // Sent ahead of verification, so this event does not mean that the update is usable; the
    // returned result does.
    sink(DownloadEvent{DownloadEvent::Kind::finished});
    if (auto verified = minisign::verify_artifact(settings_.pubkey, update.artifact.signature, transfer.body);
        !verified) {
        co_return std::unexpected(verified.error());
    }
    // A member is not moved implicitly on return; without std::move up to 512 MiB would be copied.
    co_return std::move(transfer.body);
}

}  // namespace updater
