/*
 * Carries a poll call to the product service and shapes the data around it. request reads the
 * device token, appends the suffix to the polls path, sends, and hands the reply to classify,
 * which yields the body's JSON or a PollError. The other functions stay off the network: with_me
 * and report_body fill JSON bodies, owned_app_ids and fully_installed_ids build sets of the kind
 * report_body filters by, and store_search_hit reads one search item.
 */
#include "polls/request.h"

#include <utility>

#include "account/account.h"
#include "db/game_cache.h"
#include "db/identity.h"
#include "morvaine_api/product_deps.h"
#include "runtime/async/async.h"
#include "runtime/text/json.h"

namespace polls {

namespace {

bool is_hex_digit(char c) {
    // Plain ASCII ranges do not depend on the locale, and a byte above 127 falls outside all three
    // whether char is signed or not.
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The reason becomes the command's answer unchanged through error_code. A body that does not
// parse, is not an object or has no reason text gives "invalid".
std::string rejection_reason(std::string_view body) {
    const auto parsed = runtime::json::parse(body, runtime::json::Duplicates::keep_last);
    if (parsed && parsed->is_object()) {
        if (auto reason = runtime::json::text_field(*parsed, "reason")) {
            return std::move(*reason);
        }
    }
    return "invalid";
}

}  // namespace

// An id that passes holds no "/", "?" or "%", which matters because request appends its suffix to
// the path without escaping it.
bool valid_poll_id(std::string_view poll_id) {
    if (poll_id.size() != 32) {
        return false;
    }
    for (const char c : poll_id) {
        if (!is_hex_digit(c)) {
            return false;
        }
    }
    return true;
}

PollResult classify(const morvaine_api::RawReply& reply) {
    if (reply.status >= 200 && reply.status <= 299) {
        // The ordered parse keeps the service's key order in the value handed on. A success status
        // alone is not enough: a 204 with an empty body ends as Network.
        auto value = runtime::json::parse_ordered(reply.body, runtime::json::Duplicates::keep_last);
        if (!value) {
            return std::unexpected(PollError(Network{}));
        }
        return std::move(*value);
    }
    switch (reply.status) {
        case 400:
            return std::unexpected(PollError(Rejected{rejection_reason(reply.body)}));
        case 401:
            return std::unexpected(PollError(AccountRevoked{}));
        case 403:
            return std::unexpected(PollError(Forbidden{}));
        case 404:
            return std::unexpected(PollError(NotFound{}));
        default:
            return std::unexpected(PollError(Status{reply.status}));
    }
}

// product is held by reference across the suspensions, so it must outlive the awaited call. The
// token is checked before anything is built or sent.
boost::asio::awaitable<PollResult> request(const morvaine_api::ProductDeps& product, std::string method,
                                           std::string suffix, std::optional<nlohmann::ordered_json> body) {
    // The key-store tool is a child process: never run it on an io thread.
    const keychain::AsyncKeyStore keys = product.async_keys();
    auto token = co_await account::device_token(keys);
    if (!token) {
        co_return std::unexpected(PollError(AccountRequired{}));
    }
    std::optional<std::string> text;
    if (body) {
        text = runtime::json::dump(*body);
    }
    std::string path(kPollsPath);
    path += suffix;
    std::optional<runtime::Secret> bearer = std::move(token);
    auto reply = co_await product.client.exchange(std::move(method), std::move(path), std::move(bearer),
                                                  std::move(text));
    if (!reply) {
        co_return std::unexpected(PollError(Network{}));
    }
    co_return classify(*reply);
}

void with_me(db::Db& db, nlohmann::ordered_json& body) {
    const auto user = db::read_user(db);
    // The outer test covers a failed read, the inner one no signed-in user. Both come before the
    // null body is replaced, so without a usable name a null body stays null.
    if (!user || !*user || (*user)->persona_name.empty()) {
        return;
    }
    if (body.is_null()) {
        body = nlohmann::ordered_json::object();
    }
    if (!body.is_object()) {
        return;
    }
    nlohmann::ordered_json me;
    me["name"] = (*user)->persona_name;
    const std::string& avatar = (*user)->avatar_url;
    // Any other address is left out while the name still goes.
    if (avatar.size() > 7 && avatar.starts_with("https://")) {
        me["avatarUrl"] = avatar;
    }
    // A "me" already in the body is overwritten.
    body["me"] = std::move(me);
}

std::vector<std::uint32_t> filter_app_ids(const std::vector<std::uint32_t>& ids,
                                          const std::set<std::uint32_t>& keep) {
    std::vector<std::uint32_t> kept;
    for (const std::uint32_t id : ids) {
        if (keep.contains(id)) {
            kept.push_back(id);
        }
    }
    return kept;
}

// A failed read looks the same as owning no games, so a report built from it lists none as owned.
std::set<std::uint32_t> owned_app_ids(db::Db& db) {
    std::set<std::uint32_t> owned;
    const auto user = db::read_user(db);
    if (!user || !*user) {
        return owned;
    }
    const auto games = db::read_cached_games(db, (*user)->steam_id);
    if (!games) {
        return owned;
    }
    for (const auto& game : *games) {
        owned.insert(game.app_id);
    }
    return owned;
}

std::set<std::uint32_t> fully_installed_ids(const std::vector<steam_local::InstalledSteamGame>& games) {
    std::set<std::uint32_t> installed;
    for (const auto& game : games) {
        if (game.fully_installed) {
            installed.insert(game.app_id);
        }
    }
    return installed;
}

nlohmann::ordered_json report_body(const std::vector<std::uint32_t>& ids,
                                   const std::set<std::uint32_t>& owned,
                                   const std::set<std::uint32_t>& installed) {
    nlohmann::ordered_json body;
    // For ids 10, 20, 10 with 10 owned and 20 installed, "owned" is [10, 10] and "installed" is
    // [20]. An id in neither set appears in neither list.
    body["owned"] = filter_app_ids(ids, owned);
    body["installed"] = filter_app_ids(ids, installed);
    return body;
}

std::optional<StoreSearchHit> store_search_hit(const nlohmann::json& item) {
    if (!item.is_object() || runtime::json::text_field(item, "type") != std::optional<std::string>("app")) {
        return std::nullopt;
    }
    const auto id = runtime::json::integer_field<std::uint32_t>(item, "id");
    auto name = runtime::json::text_field(item, "name");
    // An id of 0 is a value like any other here; only an absent or unusable field drops the item.
    if (!id || !name) {
        return std::nullopt;
    }
    return StoreSearchHit{*id, std::move(*name)};
}

}  // namespace polls
