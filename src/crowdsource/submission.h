#pragma once
// Reports the on-disk size of every fully installed Steam game to the product service, once per size: a
// game is sent again only when its size differs from the size last accepted for it. Nothing is sent while
// the installation has not agreed to share (the default).

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json_fwd.hpp>

#include "crowdsource/estimate.h"
#include "db/db.h"
#include "morvaine_api/client.h"
#include "steam_local/manifest.h"

namespace crowdsource {

inline constexpr std::uint64_t kMinSizeBytes = 1'048'576;        // 1 MiB
inline constexpr std::uint64_t kMaxSizeBytes = 536'870'912'000;  // 500 GiB

struct SubmissionSummary {
    std::uint32_t submitted = 0;
    std::uint32_t skipped = 0;
    std::uint32_t failed = 0;
    bool opted_out = false;

    bool operator==(const SubmissionSummary&) const = default;
};

struct SubmissionStatus {
    std::string client_id;
    bool opt_out = true;
    std::optional<std::int64_t> last_submission_at;
};

// The installed games, read when a run needs them (not at all when opted out).
using InstalledSource = std::function<boost::asio::awaitable<std::vector<steam_local::InstalledSteamGame>>()>;

struct Submitter {
    const morvaine_api::Client& client;
    ApiKeySource api_key;
    InstalledSource installed;
};

// Sized between 1 MiB and 500 GiB (both included) and fully installed.
[[nodiscard]] bool eligible(const steam_local::InstalledSteamGame& game);

// One run, one request at a time. Only the database fails it; rows written before a failure stay. A missing
// key ends the run quietly with the counts so far.
[[nodiscard]] boost::asio::awaitable<std::expected<SubmissionSummary, db::DbError>> submit_sizes(
    db::Db& db, const Submitter& submitter);

[[nodiscard]] std::expected<void, db::DbError> set_opt_out(db::Db& db, bool opt_out);
[[nodiscard]] std::expected<SubmissionStatus, db::DbError> submission_status(db::Db& db);

// {"submitted","skipped","failed","opted_out"}
[[nodiscard]] nlohmann::ordered_json to_json(const SubmissionSummary& summary);
// {"client_id","opt_out","last_submission_at"}
[[nodiscard]] nlohmann::ordered_json to_json(const SubmissionStatus& status);

}  // namespace crowdsource
