#include "battlenet/versions.h"

#include <algorithm>

#include "battlenet/version_table.h"
#include "runtime/async/async.h"
#include "runtime/http/http_client.h"
#include "runtime/text/percent_encoding.h"
#include "runtime/text/unicode.h"

namespace battlenet {

namespace {

bool is_ascii_alnum(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool is_host_label(std::string_view region) {
    return !region.empty() && region.size() <= 63 &&
           std::all_of(region.begin(), region.end(), [](char c) { return is_ascii_alnum(c) || c == '-'; });
}

// "." and ".." would be read as steps in the path, whatever the encoding.
bool is_lookup_uid(std::string_view uid) {
    return !uid.empty() && uid != "." && uid != ".." && std::all_of(uid.begin(), uid.end(), [](char c) {
        return is_ascii_alnum(c) || c == '_' || c == '.' || c == '-';
    });
}

// The reply's latest build configuration; none for any transport failure or status outside 2xx.
boost::asio::awaitable<std::optional<std::string>> fetch_latest(runtime::HttpClient& http, std::string url,
                                                                std::string region) {
    runtime::HttpRequest request(std::move(url));
    request.timeout = kVersionRequestLimit;
    const auto reply = co_await http.send(std::move(request));
    if (!reply || reply->status < 200 || reply->status > 299) {
        co_return std::nullopt;
    }
    co_return latest_build_config(runtime::unicode::decode_lossy(reply->body), region);
}

}  // namespace

std::optional<std::string> version_url(std::string_view base, std::string_view region, std::string_view uid) {
    const auto scheme_end = base.find("://");
    if (scheme_end == std::string_view::npos || !is_host_label(region) || !is_lookup_uid(uid)) {
        return std::nullopt;
    }
    const auto host_start = scheme_end + 3;
    return std::string(base.substr(0, host_start)) + std::string(region) + "." +
           std::string(base.substr(host_start)) + "/v2/products/" +
           runtime::percent_encoding::encode_component(uid) + "/versions";
}

boost::asio::awaitable<std::optional<std::string>> latest_build(VersionService service, std::string region,
                                                                std::string uid) {
    if (region.empty()) {
        region = "us";
    }
    std::string key = region + "/" + uid;
    if (auto cached = service.cache.fresh(key)) {
        co_return std::move(*cached);
    }
    std::optional<std::string> latest;
    // A region or uid that does not fit the URL is remembered like a failed lookup, without a request.
    if (auto url = version_url(service.base, region, uid)) {
        latest = co_await fetch_latest(service.http, std::move(*url), region);
    }
    service.cache.store(std::move(key), latest);
    co_return latest;
}

bool update_pending(const std::optional<std::string>& latest, std::string_view installed) {
    return latest.has_value() && !installed.empty() && *latest != installed;
}

boost::asio::awaitable<std::vector<BattlenetGame>> games_with_updates(runtime::Runtime& runtime,
                                                                      ScanPlaces places,
                                                                      VersionService service) {
    auto games = co_await installed_games_task(runtime, std::move(places));
    // One game after another: the service sees at most one request from us at a time.
    for (auto& game : games) {
        const auto latest = co_await latest_build(service, game.region, game.uid);
        game.update_pending = update_pending(latest, game.build_config);
    }
    co_return games;
}

std::optional<std::string> running_game(const ScanPlaces& places) {
    // The install folders are what a process list would be matched against; there is none to match here.
    [[maybe_unused]] const auto games = installed_games(places);
    return std::nullopt;
}

}  // namespace battlenet
