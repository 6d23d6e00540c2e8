#pragma once
// The shared plumbing of every Steam request: one GET through the process's
// HTTP client, the per-method status rules, and reply parsing that refuses a
// repeated listed key.

#include <expected>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "runtime/http/endpoints.h"
#include "runtime/http/http_client.h"
#include "runtime/http/url.h"
#include "steam_api/error.h"

namespace steam_api {

// The process's one HTTP client (user agent and 10 s limit) and the table of
// base addresses. Built by the composition root; every Steam call takes it by
// reference.
struct Web {
    runtime::HttpClient& http;
    const runtime::Endpoints& endpoints;
};

// How a method reads the statuses that concern the key.
enum class StatusRule {
    key_401_403,  // GetPlayerSummaries, GetOwnedGames: 401 and 403 mean the key
                  // was refused
    friend_list,  // 401 (list not visible) is an empty success; 403 means the key
                  // was refused
    no_key,       // store calls: every status outside 2xx is a plain status error
};

// A 2xx body, or none for the friend list's 401 (whose body is not read).
using Body = std::optional<std::string>;

// GET base(endpoint) + path with the query pairs in order, classified by
// `rule`.
[[nodiscard]] boost::asio::awaitable<std::expected<Body, SteamApiError>> get(
    const Web& web, runtime::Endpoint endpoint, std::string_view path,
    std::span<const runtime::url::QueryParam> query, StatusRule rule);

// Parses a reply. A key that occurs twice in one object fails the parse only
// when it is one of `listed` (the keys the caller's records read); other
// repeats are ignored, as other unknown keys are.
[[nodiscard]] std::optional<nlohmann::json> parse_reply(std::string_view body,
                                                        std::initializer_list<std::string_view> listed);

}  // namespace steam_api
