/*
 * Turns client text into typed values in two stages. An opening message becomes a ClientMsg
 * directly, while a later one becomes a RemoteRequest that request_kind sorts by its type and the
 * command readers then check in detail. Bad input comes back as none or a neutral default, so
 * callers can choose the answer.
 */
#include "remote/messages/messages.h"
#include "runtime/text/json.h"

namespace remote {

namespace {

std::optional<std::string> text_of(const nlohmann::json& object, std::string_view key) {
    return runtime::json::text_field(object, key);
}

// Only JSON true and false count; 1 or "true" gives none.
std::optional<bool> bool_of(const nlohmann::json& object, std::string_view key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_boolean()) {
        return std::nullopt;
    }
    return it->get<bool>();
}

}  // namespace

// A missing type is an empty optional, which equals neither literal, so it falls through to the
// final none.
std::optional<ClientMsg> read_client_msg(std::string_view text) {
    const auto parsed = runtime::json::parse(text, runtime::json::Duplicates::keep_last);
    if (!parsed || !parsed->is_object()) {
        return std::nullopt;
    }
    const auto type = text_of(*parsed, "type");
    if (type == "pair") {
        auto code = text_of(*parsed, "code");
        auto name = text_of(*parsed, "deviceName");
        auto platform = text_of(*parsed, "platform");
        if (!code || !name || !platform) {
            return std::nullopt;
        }
        return PairMsg{std::move(*code), std::move(*name), std::move(*platform)};
    }
    if (type == "hello") {
        auto token = text_of(*parsed, "token");
        if (!token) {
            return std::nullopt;
        }
        return HelloMsg{std::move(*token)};
    }
    return std::nullopt;
}

// A request without a type keeps its rid: {"rid":"7"} gives type "" and rid "7", so a reply can
// still name it.
RemoteRequest read_remote_request(std::string_view text) {
    RemoteRequest request;
    auto parsed = runtime::json::parse(text, runtime::json::Duplicates::keep_last);
    if (!parsed || !parsed->is_object()) {
        request.body = nlohmann::json::object();
        return request;
    }
    request.type = text_of(*parsed, "type").value_or("");
    request.rid = text_of(*parsed, "rid");
    // Moved last, because type and rid are read out of the same object.
    request.body = std::move(*parsed);
    return request;
}

// Only the prefix decides: "lighting.foo" is still lighting, and read_lighting_command then
// refuses it. "ping" has to match whole.
RequestKind request_kind(std::string_view type) {
    if (type == "ping") {
        return RequestKind::ping;
    }
    if (type.starts_with("lighting.")) {
        return RequestKind::lighting;
    }
    if (type.starts_with("media.")) {
        return RequestKind::media;
    }
    return RequestKind::unknown;
}

// Tests the full type itself, so a request of another kind gives none even if its body would fit.
std::optional<LightingCommand> read_lighting_command(const RemoteRequest& request) {
    const auto& body = request.body;
    if (request.type == "lighting.setEnabled" || request.type == "lighting.setSyncAll") {
        const auto enabled = bool_of(body, "enabled");
        if (!enabled) {
            return std::nullopt;
        }
        if (request.type == "lighting.setEnabled") {
            return LightingSetEnabled{*enabled};
        }
        return LightingSetSyncAll{*enabled};
    }
    if (request.type == "lighting.useAuto") {
        // Only a JSON unsigned integer that fits 32 bits: -1, 1.5 and 2^32 are refused, not wrapped.
        const auto app_id = runtime::json::integer_field<std::uint32_t>(body, "appId");
        if (!app_id) {
            return std::nullopt;
        }
        return LightingUseAuto{*app_id};
    }
    return std::nullopt;
}

// The type alone is the command; the body is not looked at.
std::optional<MediaCommand> read_media_command(const RemoteRequest& request) {
    if (request.type == "media.playPause") {
        return MediaCommand::play_pause;
    }
    if (request.type == "media.next") {
        return MediaCommand::next;
    }
    if (request.type == "media.previous") {
        return MediaCommand::previous;
    }
    return std::nullopt;
}

// Integers count as well as fractions, so 5 gives 5.0, but the text "5" gives 0.
double ping_time(const RemoteRequest& request) {
    const auto it = request.body.find("t");
    if (it == request.body.end() || !it->is_number()) {
        return 0;
    }
    return it->get<double>();
}

}  // namespace remote
