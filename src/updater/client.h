#pragma once
// The updater's network steps: fetch the manifest and decide whether it offers an update, and download the
// artifact with progress, returning its bytes only once the signature holds.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "updater/error.h"
#include "updater/manifest.h"
#include "updater/settings.h"

namespace runtime {
class HttpClient;
}

namespace updater {

// No update may be larger; the artifact is held in memory until it is verified and written.
inline constexpr std::uint64_t kMaxArtifactBytes = 512ULL * 1024 * 1024;
inline constexpr std::chrono::seconds kManifestTimeout{30};
// Whole download, connect to last byte.
inline constexpr std::chrono::minutes kDownloadTimeout{30};

struct DownloadEvent {
    enum class Kind { started, progress, finished };
    Kind kind;
    std::optional<std::uint64_t> content_length{};  // started: when the server sent a usable length
    std::uint64_t chunk_length = 0;                 // progress
};
// {"event": "Started", "data": {"contentLength": N or null}}, {"event": "Progress", "data":
// {"chunkLength": N}}, {"event": "Finished"}.
[[nodiscard]] nlohmann::ordered_json download_event_payload(const DownloadEvent& event);

// Receives the events in order on the HTTP client's thread; must be quick.
using ProgressSink = std::function<void(const DownloadEvent&)>;

class Client {
  public:
    Client(runtime::HttpClient& http, Settings settings, std::string current_version,
           std::string platform_key);

    [[nodiscard]] boost::asio::awaitable<std::expected<std::optional<Update>, UpdaterError>> check();
    // Started, Progress for every piece, Finished once the whole body is in; then the signature check.
    [[nodiscard]] boost::asio::awaitable<std::expected<std::string, UpdaterError>> download(
        Update update, ProgressSink sink);

  private:
    runtime::HttpClient& http_;
    Settings settings_;
    std::string current_version_;
    std::string platform_key_;
};

}  // namespace updater
