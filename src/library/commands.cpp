#include "library/commands.h"

#include "lib/service_inputs.h"
#include "library/first_seen.h"
#include "library/signed_in.h"

namespace library {

boost::asio::awaitable<lib::Answer> library_get(lib::Invocation call) {
    auto read = lib::inputs(call.state<db::Db>("db"), call.boolean("forceRefresh"), lib::steam_web(call),
                            lib::api_key_reader(call));
    if (!read) {
        co_return std::unexpected(std::move(read.error()));
    }
    auto& [db, force, web, key] = *read;
    const ApiKeySource source = std::move(key);
    auto result = co_await signed_in_library(*db, *web, source, force);
    if (!result) {
        co_return std::unexpected(lib::module_failure(std::string(error_code(result.error()))));
    }
    co_return lib::Answer(to_json(*result));
}

lib::Answer games_first_seen_get(lib::Invocation& call) {
    const auto db = call.state<db::Db>("db");
    if (!db) {
        return std::unexpected(db.error());
    }
    const auto rows = read_first_seen(**db);
    if (!rows) {
        return std::unexpected(lib::module_failure("db_error"));
    }
    return to_json(*rows);
}

}  // namespace library
