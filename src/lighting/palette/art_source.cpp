#include "lighting/palette/art_source.h"

#include "lighting/palette/library_art.h"
#include "platform/regular_file.h"
#include "runtime/http/http_client.h"

namespace lighting::palette {

std::optional<std::string> read_library_art(std::uint32_t app_id) {
    for (const char* name : {kHeroArtName, kHeaderArtName}) {
        const auto path = find_library_art(app_id, name);
        if (!path) {
            continue;
        }
        // A file that is there but cannot be read counts as missing; so does what is not a regular file (a
        // FIFO, whose usual open waits for a writer, for good when none comes), found without waiting on it.
        // An empty file reads fine (and later decodes to nothing).
        if (auto bytes = platform::read_regular_file(*path)) {
            return std::move(*bytes);
        }
    }
    return std::nullopt;
}

boost::asio::awaitable<std::optional<std::string>> download_art(runtime::HttpClient& http, std::string url) {
    std::string body;
    bool too_large = false;
    // Runs on the client's thread while this coroutine waits, so `body` has one user at a time.
    const runtime::HttpChunkCallback on_chunk = [&body, &too_large](const runtime::HttpChunk& chunk) {
        if (body.size() + chunk.data.size() > kMaxArtDownloadBytes) {
            too_large = true;
            return false;
        }
        body.append(chunk.data);
        return true;
    };
    runtime::HttpRequest request(std::move(url));
    request.timeout = kArtDownloadTimeout;
    const runtime::HttpResult reply = co_await http.send_streaming(std::move(request), on_chunk);
    if (!reply || too_large || reply->status < 200 || reply->status > 299) {
        co_return std::nullopt;
    }
    co_return body;
}

}  // namespace lighting::palette
