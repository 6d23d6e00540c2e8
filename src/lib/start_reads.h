#pragma once
// The slow reads of the start-up sequence, which need neither the window nor the event loop: the data
// folder and the database (opened, schema and migrations run), the Steam Web API key (read into the key
// cache and written back unchanged) and whether a device token is stored. Each is a wait on the disk or on a
// key-store process, so the program runs them on a thread of their own while the web engine starts, and
// setup takes their results at its own steps; its order of what anyone can see stays the same.

#include <expected>
#include <filesystem>
#include <future>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

#include "lib/long_lived.h"

namespace db {
class Db;
}

namespace lib {

struct StartReads {
    std::filesystem::path app_data;
    std::shared_ptr<db::Db> db;
    // Whether the key store holds the product account's device token; a failed read counts as none.
    bool device_token = false;
};

using StartReadsResult = std::expected<StartReads, std::string>;

// The reads in setup's order. An error is fatal, its text the message for standard error: no data folder,
// or a database that cannot be opened or migrated. Then no key-store item is read or written. Key-store
// failures are ignored. A key store that never answers (a locked keyring's unlock prompt) and another
// program's lock on the database are waited for until `stop`: then the waiting tool is killed and reaped,
// the database's wait gives up with its busy error, and the reads end at once.
[[nodiscard]] StartReadsResult read_at_start(std::string_view identifier, const LongLived& objects,
                                             const std::stop_token& stop = {});

// read_at_start begun now on a thread of its own; `objects` must outlive the future, whose end waits for
// the reads (`stop` ends their waits). A thread that cannot start throws std::system_error, as the start of
// any thread does.
[[nodiscard]] std::future<StartReadsResult> early_start_reads(std::string identifier,
                                                              const LongLived& objects,
                                                              std::stop_token stop = {});

}  // namespace lib
