#pragma once
// The one way to the product service's poll endpoints, and the pieces the poll commands build their
// requests from: the poll id rule, the "me" participant, the app-id filters and the store search items.

#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "morvaine_api/client.h"
#include "polls/error.h"
#include "steam_local/manifest.h"

namespace db {
class Db;
}
namespace morvaine_api {
struct ProductDeps;
}

namespace polls {

inline constexpr std::string_view kPollsPath = "/lumenhaven/polls";

using PollResult = std::expected<nlohmann::ordered_json, PollError>;

// Exactly 32 bytes, each an ASCII hexadecimal digit of either case.
[[nodiscard]] bool valid_poll_id(std::string_view poll_id);

// What a reply of the poll endpoints means: a 2xx body's JSON value; 400 with its "reason" text ("invalid"
// without one); 401, 403 and 404 by name; any other status by number. A 2xx body that is empty or not JSON
// is Network.
[[nodiscard]] PollResult classify(const morvaine_api::RawReply& reply);

// METHOD "/lumenhaven/polls" + suffix with the device token as bearer, read anew from the key store on the
// blocking pool. Without a token (or when the key store fails) nothing is sent: AccountRequired. With a
// body, it goes as JSON.
[[nodiscard]] boost::asio::awaitable<PollResult> request(const morvaine_api::ProductDeps& product,
                                                         std::string method, std::string suffix,
                                                         std::optional<nlohmann::ordered_json> body);

// Sets body["me"] to {"name", "avatarUrl"?} of the signed-in user; a null body becomes {} first. Adds
// nothing when the user cannot be read, there is none, or the persona name is empty, and nothing to a body
// that is not an object (the service judges such a body as it came). avatarUrl only for an https address.
void with_me(db::Db& db, nlohmann::ordered_json& body);

// The ids of `ids` that are in `keep`, in order, repeats kept.
[[nodiscard]] std::vector<std::uint32_t> filter_app_ids(const std::vector<std::uint32_t>& ids,
                                                        const std::set<std::uint32_t>& keep);

// The app ids of the signed-in user's cached owned games; empty without a user or when a read fails.
[[nodiscard]] std::set<std::uint32_t> owned_app_ids(db::Db& db);
// The app ids of the games whose every byte is on disk.
[[nodiscard]] std::set<std::uint32_t> fully_installed_ids(
    const std::vector<steam_local::InstalledSteamGame>& games);
// {"owned": the ids owned, "installed": the ids installed}, both in the page's order with repeats kept.
[[nodiscard]] nlohmann::ordered_json report_body(const std::vector<std::uint32_t>& ids,
                                                 const std::set<std::uint32_t>& owned,
                                                 const std::set<std::uint32_t>& installed);

struct StoreSearchHit {
    std::uint32_t app_id = 0;
    std::string name;

    bool operator==(const StoreSearchHit&) const = default;
};

// An item of the store's search reply: an object with "type" "app", an "id" from 0 to 4,294,967,295 and a
// text "name"; anything else is none (an id that does not fit would name another app).
[[nodiscard]] std::optional<StoreSearchHit> store_search_hit(const nlohmann::json& item);

}  // namespace polls
