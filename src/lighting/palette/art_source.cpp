#include "lighting/palette/art_source.h"

#include <array>
#include <fstream>

#include "lighting/palette/library_art.h"
#include "runtime/http/http_client.h"

namespace lighting::palette {

namespace {

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string bytes;
    std::array<char, std::size_t{64} * 1024> buffer{};
    while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0) {
        bytes.append(buffer.data(), static_cast<std::size_t>(in.gcount()));
    }
    // An empty file reads fine (and later decodes to nothing); a read error such as a directory does not.
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

std::optional<std::string> read_library_art(std::uint32_t app_id) {
    for (const char* name : {kHeroArtName, kHeaderArtName}) {
        const auto path = find_library_art(app_id, name);
        if (!path) {
            continue;
        }
        // A file that is there but cannot be read counts as missing.
        if (auto bytes = read_whole_file(*path)) {
            return bytes;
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
