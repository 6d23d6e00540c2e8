#pragma once
// The page's commands over the store metadata: the cached records, their refresh, one app's price, one
// app's about text and the store's tag names. Failures are recorded under "metadata".

#include <vector>

#include <boost/asio/awaitable.hpp>

#include "runtime/command/command.h"
#include "runtime/command/command_row.h"

namespace morvaine_api {
class ApiKeyCache;
}
namespace runtime {
class Invocation;
}
namespace steam_api {
struct Web;
}

namespace metadata {

class RegionCache;

struct Deps {
    const steam_api::Web& web;
    // The Steam Web API key that the price region's lookup uses.
    morvaine_api::ApiKeyCache& key_cache;
    // The user's store country, remembered for a day across price refreshes.
    RegionCache& region_cache;
};

// Everything `deps` refers to outlives the rows.
[[nodiscard]] std::vector<runtime::CommandRow> commands(const Deps& deps);

// db, appIds. {"entries","needs_fetch"} from the cache only; "db_error".
[[nodiscard]] runtime::Answer app_metadata_get(runtime::Invocation& call);
// db, appIds. {"entries","failed"}; failed chunks go to "failed", only "db_error"/"serde_error" reject.
[[nodiscard]] boost::asio::awaitable<runtime::Answer> app_metadata_refresh(Deps deps,
                                                                           runtime::Invocation call);
// db, appId. The app's record with its price for the user's region; "db_error".
[[nodiscard]] boost::asio::awaitable<runtime::Answer> app_price_refresh(Deps deps, runtime::Invocation call);
// appId. {"description","developers","publishers"} or null; the store request's code on failure.
[[nodiscard]] boost::asio::awaitable<runtime::Answer> store_about_get(Deps deps, runtime::Invocation call);
// db. [{"tagid","name"},...]; the metadata codes on failure.
[[nodiscard]] boost::asio::awaitable<runtime::Answer> store_tags_get(Deps deps, runtime::Invocation call);

}  // namespace metadata
