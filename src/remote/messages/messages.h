#pragma once
// Writing and reading the remote server's wire JSON. Writers cannot fail: text that is not valid UTF-8 is
// replaced, not refused. Readers accept keys in any order and ignore keys they do not know.

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "remote/messages/types.h"

namespace remote {

// One server message as compact JSON, "type" first and then the variant's keys in their order.
[[nodiscard]] std::string write_server_msg(const ServerMsg& message);
// A request's reply: {"rid":R,"type":"ok"} for success, {"code":C,"rid":R,"type":"error"} for an error
// code; R is null without a rid.
[[nodiscard]] std::string write_reply(const std::optional<std::string>& rid,
                                      std::optional<std::string_view> error_code);
// The television's state body (no "type").
[[nodiscard]] std::string write_tv_state(const TvState& state);

// The JSON objects shared by several messages, for callers that nest them.
[[nodiscard]] nlohmann::ordered_json to_json(const RemoteHost& host);
[[nodiscard]] nlohmann::ordered_json to_json(const NowPlaying& now_playing);
[[nodiscard]] nlohmann::ordered_json to_json(const RemoteLightingState& lighting);
[[nodiscard]] nlohmann::ordered_json to_json(const MediaState& media);
[[nodiscard]] nlohmann::ordered_json to_json(const Achievement& achievement);
// An f32 in its shortest decimal form (as a double that prints so); null when not finite.
[[nodiscard]] nlohmann::ordered_json f32_json(float value);
// An f64; null when not finite.
[[nodiscard]] nlohmann::ordered_json f64_json(double value);

// The first message of a client; none for anything but a "pair" or "hello" object with all its texts.
[[nodiscard]] std::optional<ClientMsg> read_client_msg(std::string_view text);

// A later request of a paired client: its "type" ("" when missing or not text), its "rid" (only a JSON
// string counts) and the whole object, from which the commands are read. Text that is not a JSON object
// reads as an empty object.
struct RemoteRequest {  // NOLINT(bugprone-exception-escape): json's move is noexcept; asserted below
    std::string type;
    std::optional<std::string> rid;
    nlohmann::json body;
};
static_assert(std::is_nothrow_move_constructible_v<RemoteRequest>);
[[nodiscard]] RemoteRequest read_remote_request(std::string_view text);

// What kind of request a "type" names.
enum class RequestKind { ping, lighting, media, unknown };
[[nodiscard]] RequestKind request_kind(std::string_view type);

// None for an unknown variant, a missing key, or a value of the wrong type or range.
[[nodiscard]] std::optional<LightingCommand> read_lighting_command(const RemoteRequest& request);
[[nodiscard]] std::optional<MediaCommand> read_media_command(const RemoteRequest& request);
// The ping's "t" as a double; 0 when it is missing or not a number.
[[nodiscard]] double ping_time(const RemoteRequest& request);

}  // namespace remote
