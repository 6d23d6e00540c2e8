#pragma once
// The remote server's wire vocabulary: what phones and the television channel send, what the server sends
// back, and the shared objects inside. The JSON forms live in write.cpp and read.cpp.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lighting/theme.h"

namespace remote {

struct RemoteHost {
    std::string id;
    std::string name;
};

enum class NowPlayingSource : std::uint8_t { steam, battlenet };

struct NowPlaying {
    NowPlayingSource source = NowPlayingSource::steam;
    std::string id;
    std::optional<std::string> name;
    std::optional<std::string> art_url;
    std::int64_t started_at = 0;  // ms since 1970
    bool operator==(const NowPlaying&) const = default;
};

struct LightingShowing {
    std::string kind;
    lighting::Effect effect = lighting::Effect::static_color;
    std::vector<std::string> colors;
    std::optional<std::string> color;
    bool operator==(const LightingShowing&) const = default;
};

struct RemoteGameLighting {
    std::uint32_t app_id = 0;
    std::string theme;
    std::vector<std::string> colors;
    bool operator==(const RemoteGameLighting&) const = default;
};

// Initially nothing showing, no game, every flag false.
struct RemoteLightingState {
    bool available = false;
    bool enabled = false;
    bool sync_all = false;
    std::optional<LightingShowing> showing;
    std::optional<RemoteGameLighting> game;
    bool operator==(const RemoteLightingState&) const = default;
};

struct MediaState {
    std::string app;
    std::string title;
    std::string artist;
    std::string album;
    std::string status;
    bool can_play_pause = false;
    bool can_next = false;
    bool can_previous = false;
    std::uint64_t art_version = 0;
    bool operator==(const MediaState&) const = default;
};

// The current media art as a data URL, with the version that MediaState names.
struct MediaArt {
    std::uint64_t art_version = 0;
    std::string data_url;
    bool operator==(const MediaArt&) const = default;
};

struct AchievementLinks {
    std::string guide;
    std::string steam_guides;
    std::string all;
    bool operator==(const AchievementLinks&) const = default;
};

struct Achievement {
    std::string id;
    std::uint32_t app_id = 0;
    std::optional<std::string> game;
    std::string api_name;
    std::string name;
    std::string description;
    std::optional<std::string> icon_url;
    std::int64_t unlocked_at = 0;  // ms since 1970
    std::optional<float> global_percent;
    std::optional<std::uint32_t> points;
    AchievementLinks links;
    bool operator==(const Achievement&) const = default;
};

// The first message of a client.
struct PairMsg {
    std::string code;
    std::string device_name;
    std::string platform;
};
struct HelloMsg {
    std::string token;
};
using ClientMsg = std::variant<PairMsg, HelloMsg>;

// Server messages, "type" first on the wire.
struct PairedMsg {
    std::string device_id;
    std::string token;
};
struct StateMsg {
    RemoteHost host;
    std::optional<NowPlaying> now_playing;
    RemoteLightingState lighting;
    std::optional<MediaState> media;
};
struct MediaArtMsg {
    std::uint64_t art_version = 0;
    std::string data_url;
};
struct AchievementMsg {
    Achievement achievement;
};
struct AchievementsRecentMsg {
    std::vector<Achievement> items;
};
struct PongMsg {
    double t = 0;
};
struct ErrorMsg {
    std::string code;
};
using ServerMsg =
    std::variant<PairedMsg, StateMsg, MediaArtMsg, AchievementMsg, AchievementsRecentMsg, PongMsg, ErrorMsg>;

// The body of the television's state route.
struct TvState {
    RemoteHost host;
    std::optional<NowPlaying> now_playing;
    RemoteLightingState lighting;
    std::optional<MediaState> media;
    std::vector<Achievement> achievements;
};

struct LightingSetEnabled {
    bool enabled = false;
};
struct LightingSetSyncAll {
    bool enabled = false;
};
struct LightingUseAuto {
    std::uint32_t app_id = 0;
};
using LightingCommand = std::variant<LightingSetEnabled, LightingSetSyncAll, LightingUseAuto>;

enum class MediaCommand : std::uint8_t { play_pause = 0, next = 1, previous = 2 };

// Codes sent to clients.
namespace client_error {
inline constexpr std::string_view kUnknownCommand = "unknown_command";
inline constexpr std::string_view kBadCommand = "bad_command";
inline constexpr std::string_view kFeatureOff = "feature_off";
inline constexpr std::string_view kMediaUnavailable = "media_unavailable";
inline constexpr std::string_view kPairExpired = "pair_expired";
inline constexpr std::string_view kPairInvalid = "pair_invalid";
inline constexpr std::string_view kPairStoreFailed = "pair_store_failed";
}  // namespace client_error

// WebSocket close frames the server sends.
struct CloseCode {
    std::uint16_t code;
    std::string_view reason;
};
namespace close_code {
inline constexpr CloseCode kExpectedPairOrHello{4400, "expected pair or hello"};
inline constexpr CloseCode kBadPairRequest{4400, "bad pair request"};
inline constexpr CloseCode kUnpaired{4401, "unpaired"};
// 4403 carries the pairing error code as its reason.
inline constexpr std::uint16_t kPairingRefused = 4403;
inline constexpr CloseCode kRemoteTurnedOff{1001, "remote turned off"};
}  // namespace close_code

}  // namespace remote
