#pragma once
// What the poll watcher announces, worked out from the service's poll list: invitations to open polls that
// someone else created, and results of polls closed in the last 48 hours. Pure functions over plain data.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace polls {

// A result is announced while fewer than this many seconds have passed since the poll closed.
inline constexpr std::int64_t kResultWindowSeconds = 172801;
// The most keys the announced list keeps.
inline constexpr std::size_t kNotifiedLimit = 200;

struct PendingNotice {
    std::string key;  // "invite:<pollId>" or "result:<pollId>"
    std::string title;
    std::string body;
    std::string link;  // the poll's page

    bool operator==(const PendingNotice&) const = default;
};

// What one pass knows besides the list.
struct NoticeDeps {
    // The signed-in user's SteamID64.
    std::string_view own_id;
    // App ids of the fully installed games.
    const std::set<std::uint32_t>& installed;
    // Unix seconds.
    std::int64_t now = 0;
    // The polls page of the product web site, without a trailing "/".
    std::string_view polls_page;
};

// The polls page joined with the poll id as one path segment: a "/", "?" or "#" in an id from the service
// cannot move the link elsewhere on the site. A valid 32-hex-digit id is unchanged.
[[nodiscard]] std::string poll_link(std::string_view polls_page, std::string_view poll_id);

// The notices due for the polls of `list` (a JSON array; anything else has none), in list order, an
// invitation before the result of the same poll. Elements without a text pollId are skipped.
[[nodiscard]] std::vector<PendingNotice> pending_notices(const nlohmann::json& list, const NoticeDeps& deps);

// The stored announced list: present and a JSON array of texts, else none (nothing is announced then).
[[nodiscard]] std::optional<std::vector<std::string>> parse_notified(
    const std::optional<std::string>& stored);

// The stored keys followed by every pending key, entries equal to the one before them dropped, the last
// `kNotifiedLimit` kept, as compact JSON.
[[nodiscard]] std::string next_notified(const std::vector<std::string>& stored,
                                        const std::vector<PendingNotice>& pending);

}  // namespace polls
