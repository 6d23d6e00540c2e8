/*
 * Builds outgoing messages as JSON trees and dumps them to text. The trees are ordered objects, so
 * keys leave in the order they are assigned and moving an assignment changes the wire. An absent
 * optional is written as null and its key stays. Socket messages and the television's body share
 * the same object writers, which keeps their nested shapes alike; only write_reply uses a sorted
 * object.
 */
#include <charconv>
#include <cmath>
#include <system_error>

#include "remote/messages/messages.h"
#include "runtime/text/json.h"

namespace remote {

namespace {

using Json = nlohmann::ordered_json;

// None becomes null, while an empty string stays "".
Json optional_text(const std::optional<std::string>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// Every value other than battlenet is written as "steam", so a new source needs its own case here.
std::string_view source_name(NowPlayingSource source) {
    return source == NowPlayingSource::battlenet ? "battlenet" : "steam";
}

Json to_json(const LightingShowing& showing) {
    Json out;
    out["kind"] = showing.kind;
    out["effect"] = std::string(lighting::name(showing.effect));
    out["colors"] = showing.colors;
    out["color"] = optional_text(showing.color);
    return out;
}

Json to_json(const RemoteGameLighting& game) {
    Json out;
    out["appId"] = game.app_id;
    out["theme"] = game.theme;
    out["colors"] = game.colors;
    return out;
}

// The two to_json overloads above have to stay above this template: they sit in the unnamed
// namespace, where argument-dependent lookup does not reach, so they are found only by ordinary
// lookup from here. The public overloads are found through their argument's namespace, remote.
template <class T>
Json optional_json(const std::optional<T>& value) {
    return value ? to_json(*value) : Json(nullptr);
}

Json achievements_json(const std::vector<Achievement>& items) {
    // Starts as an array because a default Json is null; an empty list must go out as [].
    Json out = Json::array();
    for (const auto& item : items) {
        out.push_back(to_json(item));
    }
    return out;
}

// Starts a message with its type, which comes first on the wire only because it is inserted before
// the other keys.
Json typed(std::string_view type) {
    Json out;
    out["type"] = std::string(type);
    return out;
}

// The visitor for ServerMsg, with one overload for each alternative; a new alternative without an
// overload does not compile.
struct MessageJson {
    Json operator()(const PairedMsg& m) const {
        Json out = typed("paired");
        out["deviceId"] = m.device_id;
        out["token"] = m.token;
        return out;
    }
    Json operator()(const StateMsg& m) const {
        Json out = typed("state");
        out["host"] = to_json(m.host);
        out["nowPlaying"] = optional_json(m.now_playing);
        out["lighting"] = to_json(m.lighting);
        out["media"] = optional_json(m.media);
        return out;
    }
    Json operator()(const MediaArtMsg& m) const {
        Json out = typed("mediaArt");
        out["artVersion"] = m.art_version;
        out["dataUrl"] = m.data_url;
        return out;
    }
    // Flat: the achievement's keys follow "type" directly.
    Json operator()(const AchievementMsg& m) const {
        Json out = typed("achievement");
        const Json fields = to_json(m.achievement);
        // The achievement's keys must not include "type": assigning it here would overwrite the
        // message type.
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            out[it.key()] = *it;
        }
        return out;
    }
    Json operator()(const AchievementsRecentMsg& m) const {
        Json out = typed("achievementsRecent");
        out["items"] = achievements_json(m.items);
        return out;
    }
    Json operator()(const PongMsg& m) const {
        Json out = typed("pong");
        out["t"] = f64_json(m.t);
        return out;
    }
    Json operator()(const ErrorMsg& m) const {
        Json out = typed("error");
        out["code"] = m.code;
        return out;
    }
};

}  // namespace

Json f32_json(float value) {
    // JSON has no spelling for NaN or infinity.
    if (!std::isfinite(value)) {
        return nullptr;
    }
    // The float's own shortest text, read back as the double that prints the same, so 0.1f is 0.1 on the
    // wire and not the double 0.10000000149011612.
    char text[32];
    // A float's shortest text needs at most nine significant digits, so with sign, point and
    // exponent it fits easily in 32 characters; neither conversion's error code is looked at.
    const auto written = std::to_chars(std::begin(text), std::end(text), value);
    double widened = 0;
    std::from_chars(std::begin(text), written.ptr, widened);
    return widened;
}

Json f64_json(double value) {
    return std::isfinite(value) ? Json(value) : Json(nullptr);
}

Json to_json(const RemoteHost& host) {
    Json out;
    out["id"] = host.id;
    out["name"] = host.name;
    return out;
}

Json to_json(const NowPlaying& now_playing) {
    Json out;
    out["source"] = std::string(source_name(now_playing.source));
    out["id"] = now_playing.id;
    out["name"] = optional_text(now_playing.name);
    out["artUrl"] = optional_text(now_playing.art_url);
    out["startedAt"] = now_playing.started_at;
    return out;
}

// Both nested keys are present even with nothing to show: the initial state gives three false
// flags, then "showing":null and "game":null.
Json to_json(const RemoteLightingState& lighting) {
    Json out;
    out["available"] = lighting.available;
    out["enabled"] = lighting.enabled;
    out["syncAll"] = lighting.sync_all;
    out["showing"] = optional_json(lighting.showing);
    out["game"] = optional_json(lighting.game);
    return out;
}

// Carries only the art's version; the image itself travels in a mediaArt message.
Json to_json(const MediaState& media) {
    Json out;
    out["app"] = media.app;
    out["title"] = media.title;
    out["artist"] = media.artist;
    out["album"] = media.album;
    out["status"] = media.status;
    out["canPlayPause"] = media.can_play_pause;
    out["canNext"] = media.can_next;
    out["canPrevious"] = media.can_previous;
    out["artVersion"] = media.art_version;
    return out;
}

Json to_json(const Achievement& a) {
    Json out;
    out["id"] = a.id;
    out["appId"] = a.app_id;
    out["game"] = optional_text(a.game);
    out["apiName"] = a.api_name;
    out["name"] = a.name;
    out["description"] = a.description;
    out["iconUrl"] = optional_text(a.icon_url);
    out["unlockedAt"] = a.unlocked_at;
    // Null has two causes here: no percentage, or one that is not finite. A present 12.3f goes out
    // as 12.3.
    out["globalPercent"] = a.global_percent ? f32_json(*a.global_percent) : Json(nullptr);
    out["points"] = a.points ? Json(*a.points) : Json(nullptr);
    Json links;
    links["guide"] = a.links.guide;
    links["steamGuides"] = a.links.steam_guides;
    links["all"] = a.links.all;
    out["links"] = std::move(links);
    return out;
}

std::string write_server_msg(const ServerMsg& message) {
    return runtime::json::dump(std::visit(MessageJson{}, message));
}

// Unlike ErrorMsg, which has no rid, a reply writes the rid key even when it is null, and "code"
// appears only for an error.
std::string write_reply(const std::optional<std::string>& rid, std::optional<std::string_view> error_code) {
    // A sorted object: the reply's keys go out in byte order.
    nlohmann::json out;
    if (error_code) {
        out["code"] = std::string(*error_code);
    }
    out["rid"] = rid ? nlohmann::json(*rid) : nlohmann::json(nullptr);
    out["type"] = error_code ? "error" : "ok";
    return runtime::json::dump(out);
}

// The same four parts as a state message, without the type and with the achievements added.
std::string write_tv_state(const TvState& state) {
    Json out;
    out["host"] = to_json(state.host);
    out["nowPlaying"] = optional_json(state.now_playing);
    out["lighting"] = to_json(state.lighting);
    out["media"] = optional_json(state.media);
    out["achievements"] = achievements_json(state.achievements);
    return runtime::json::dump(out);
}

}  // namespace remote
