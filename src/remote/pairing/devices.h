#pragma once
// Paired devices: the table operations and the DeviceStore over them, which issues every device token.
// Only the SHA-256 of a token is ever stored.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/error.h"
#include "runtime/crypto/random.h"

namespace db {
class Db;
}
namespace runtime {
class Clock;
}

namespace remote::pairing {

inline constexpr std::size_t kTokenBytes = 32;

struct PairedDevice {
    std::string id;
    std::string name;
    std::string platform;
    std::int64_t paired_at = 0;
    std::optional<std::int64_t> last_seen_at;
    bool operator==(const PairedDevice&) const = default;
};

// One row; its id and token hash must be new.
[[nodiscard]] std::expected<void, db::DbError> insert_device(db::Db& db, const PairedDevice& device,
                                                             std::string_view token_hash);
// Every device, oldest pairing first.
[[nodiscard]] std::expected<std::vector<PairedDevice>, db::DbError> list_devices(db::Db& db);
// Succeeds also when no row has the id.
[[nodiscard]] std::expected<void, db::DbError> delete_device(db::Db& db, std::string_view id);

struct IssuedToken {
    std::string device_id;
    std::string token;  // 64 lower-case hex digits; shown to the device once
};

// The table as the server and the television launch use it, over the Db it keeps open.
class DeviceStore {
  public:
    // `db` is kept open by the store; none (the database never opened) fails every call. `clock` must
    // outlive the store. Ids and tokens are drawn from `random`.
    DeviceStore(std::shared_ptr<db::Db> db, const runtime::Clock& clock,
                runtime::RandomSource random = runtime::fill_random)
        : db_(std::move(db)), clock_(clock), random_(std::move(random)) {}

    // The error is the database's text.
    [[nodiscard]] std::expected<void, std::string> insert(const PairedDevice& device,
                                                          std::string_view token_hash) const;
    // The one way a device is paired: draws a token and an id and stores the device (paired now, never
    // seen) with the token's hash; none when a draw or storing fails, and the token is then forgotten.
    [[nodiscard]] std::optional<IssuedToken> issue(std::string name, std::string platform) const;
    // The id of the device with this token hash; none also when the database fails.
    [[nodiscard]] std::optional<std::string> find(std::string_view token_hash) const;
    // Stamps last_seen_at with now; failures are dropped.
    void touch(std::string_view id) const;
    // Whether the device is still stored; false also when the database fails, so a caller that cuts off
    // removed devices errs on the safe side.
    [[nodiscard]] bool exists(std::string_view id) const;

  private:
    std::shared_ptr<db::Db> db_;
    const runtime::Clock& clock_;
    runtime::RandomSource random_;
};

}  // namespace remote::pairing
