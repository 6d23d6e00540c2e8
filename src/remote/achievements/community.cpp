// Rarity and points of a game's achievements from the two web services, with the strict readers of their
// replies: a reply that does not read gives nothing at all rather than part of it.

#include <charconv>

#include <boost/asio/experimental/awaitable_operators.hpp>

#include "remote/achievements/details.h"
#include "remote/text_join.h"
#include "runtime/async/clock.h"
#include "runtime/http/endpoints.h"
#include "runtime/http/http_client.h"
#include "runtime/text/json.h"
#include "runtime/text/unicode.h"

namespace remote::achievements {

namespace {

namespace asio = boost::asio;
using nlohmann::json;

// A record given as an object (by key, unknown keys ignored) or as an array of its field values in order.
// `fields` lists the keys; `required` how many of them (a prefix) must be there. Fills `out` with pointers to
// the values found; false when the record does not read.
template <std::size_t N>
bool record_fields(const json& value, const std::array<std::string_view, N>& fields, std::size_t required,
                   std::array<const json*, N>& out) {
    out.fill(nullptr);
    if (value.is_object()) {
        for (std::size_t i = 0; i < N; ++i) {
            if (const auto it = value.find(fields[i]); it != value.end()) {
                out[i] = &*it;
            }
        }
    } else if (value.is_array()) {
        if (value.size() < required || value.size() > N) {
            return false;
        }
        for (std::size_t i = 0; i < value.size(); ++i) {
            out[i] = &value[i];
        }
    } else {
        return false;
    }
    for (std::size_t i = 0; i < required; ++i) {
        if (out[i] == nullptr) {
            return false;
        }
    }
    return true;
}

// A float text: an optional sign, decimal digits with an optional point and exponent, or inf, infinity or nan
// in any case.
std::optional<float> float_text(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    float value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves huge and tiny texts unread; they still name a float.
        const std::string copy(text);
        return std::strtof(copy.c_str(), nullptr);
    }
    if (ec != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<float> percent_value(const json& value) {
    if (value.is_number()) {
        return value.get<float>();
    }
    if (value.is_string()) {
        return float_text(value.get_ref<const std::string&>());
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::map<std::string, float, std::less<>>> read_percentages(std::string_view body) {
    const auto reply = runtime::json::parse(body);
    if (!reply) {
        return std::nullopt;
    }
    std::array<const json*, 1> top{};
    std::array<const json*, 1> list{};
    if (!record_fields(*reply, std::array<std::string_view, 1>{"achievementpercentages"}, 1, top) ||
        !record_fields(*top[0], std::array<std::string_view, 1>{"achievements"}, 1, list) ||
        !list[0]->is_array()) {
        return std::nullopt;
    }
    std::map<std::string, float, std::less<>> out;
    for (const json& entry : *list[0]) {
        std::array<const json*, 2> fields{};
        if (!record_fields(entry, std::array<std::string_view, 2>{"name", "percent"}, 2, fields) ||
            !fields[0]->is_string()) {
            return std::nullopt;
        }
        if (const auto percent = percent_value(*fields[1])) {
            out.insert_or_assign(fields[0]->get<std::string>(), *percent);
        }
    }
    return out;
}

std::optional<std::map<std::string, HunterPoints, std::less<>>> read_points(std::string_view body) {
    const auto reply = runtime::json::parse(body);
    if (!reply || !reply->is_array()) {
        return std::nullopt;
    }
    std::map<std::string, HunterPoints, std::less<>> out;
    for (const json& entry : *reply) {
        std::array<const json*, 3> fields{};
        if (!record_fields(entry, std::array<std::string_view, 3>{"achievementId", "apiName", "points"}, 2,
                           fields)) {
            return std::nullopt;
        }
        const auto id = runtime::json::as_integer<std::uint64_t>(*fields[0]);
        if (!id || !fields[1]->is_string()) {
            return std::nullopt;
        }
        HunterPoints points{*id, std::nullopt};
        if (fields[2] != nullptr && !fields[2]->is_null()) {
            points.points = runtime::json::as_integer<std::uint32_t>(*fields[2]);
            if (!points.points) {
                return std::nullopt;
            }
        }
        out.insert_or_assign(fields[1]->get<std::string>(), points);
    }
    return out;
}

asio::awaitable<std::optional<std::string>> get_ok(runtime::HttpClient& http, std::string url) {
    // The shared client reads any size; the chunk callback stops a reply past the cap. It runs on the
    // client's thread while this coroutine waits, so `body` has one user at a time. Request and callback are
    // named locals: g++ 12 mishandles temporaries that live across a co_await.
    std::string body;
    const runtime::HttpChunkCallback on_chunk = [&body](const runtime::HttpChunk& chunk) {
        if (body.size() + chunk.data.size() > kReplyCap) {
            return false;
        }
        body.append(chunk.data);
        return true;
    };
    runtime::HttpRequest request(std::move(url));
    const runtime::HttpResult result = co_await http.send_streaming(std::move(request), on_chunk);
    if (!result || result->status < 200 || result->status > 299) {
        co_return std::nullopt;
    }
    co_return runtime::unicode::decode_lossy(body);
}

asio::awaitable<const CommunityData*> community_data(const WebAccess& web, CommunityMap& map,
                                                     std::uint32_t app_id) {
    using namespace asio::experimental::awaitable_operators;
    CommunityData& data = map[app_id];
    const auto now = web.clock.monotonic_now();
    if (data.fetched_at && now >= *data.fetched_at && now - *data.fetched_at < kCommunityLifetime) {
        co_return &data;
    }
    using runtime::Endpoint;
    // Both requests at once; the awaitables are named locals (g++ 12 and temporaries across a co_await).
    auto percentages =
        get_ok(web.http,
               web.endpoints.url(
                   Endpoint::steam_api,
                   join_text("/ISteamUserStats/GetGlobalAchievementPercentagesForApp/v2/?gameid=", app_id)));
    auto points = get_ok(web.http, web.endpoints.url(Endpoint::achievement_points,
                                                     join_text("/api/apps/", app_id, "/achievements")));
    auto [percent_reply, points_reply] = co_await (std::move(percentages) && std::move(points));
    data.percentages.clear();
    data.points.clear();
    if (percent_reply) {
        data.percentages = read_percentages(*percent_reply).value_or(decltype(data.percentages){});
    }
    if (points_reply) {
        data.points = read_points(*points_reply).value_or(decltype(data.points){});
    }
    // A failure stands for a day like a success.
    data.fetched_at = web.clock.monotonic_now();
    co_return &data;
}

}  // namespace remote::achievements
