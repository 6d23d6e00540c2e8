#pragma once
// The slow reads of the start-up sequence, which need neither the window nor the event loop: the data
// folder and the database (opened, schema and migrations run), the Steam Web API key (read into the key
// cache and written back unchanged) and whether a device token is stored. Each is a wait on the disk or on a
// key-store process, so the program runs them on a thread of their own while the web engine starts, and
// setup takes their results at its own steps; its order of what anyone can see stays the same.

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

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

// The reads in setup's order. An error is fatal, its text the message for standard error: no data folder,
// or a database that cannot be opened or migrated. Then no key-store item is read or written. Key-store
// failures are ignored.
[[nodiscard]] std::expected<StartReads, std::string> read_at_start(std::string_view identifier,
                                                                   const LongLived& objects);

// read_at_start on a thread of its own from construction; `objects` must outlive this.
class EarlyStartReads {
  public:
    EarlyStartReads(std::string identifier, const LongLived& objects);
    // Waits for the reads, which cannot be stopped: a database open or a key-store process is bounded.
    ~EarlyStartReads();
    EarlyStartReads(const EarlyStartReads&) = delete;
    EarlyStartReads& operator=(const EarlyStartReads&) = delete;

    // Waits for the reads and hands their result over; once.
    [[nodiscard]] std::expected<StartReads, std::string> take();

  private:
    std::optional<std::expected<StartReads, std::string>> result_;
    std::thread thread_;
};

}  // namespace lib
