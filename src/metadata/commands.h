#pragma once
// The page's commands over the store metadata: the cached records, their refresh, one app's price, one
// app's about text and the store's tag names. Failures are recorded under "metadata".

#include <boost/asio/awaitable.hpp>

#include "lib/command.h"

namespace lib {
class Invocation;
}

namespace metadata {

// db, appIds. {"entries","needs_fetch"} from the cache only; "db_error".
[[nodiscard]] lib::Answer app_metadata_get(lib::Invocation& call);
// db, appIds. {"entries","failed"}; failed chunks go to "failed", only "db_error"/"serde_error" reject.
[[nodiscard]] boost::asio::awaitable<lib::Answer> app_metadata_refresh(lib::Invocation call);
// db, appId. The app's record with its price for the user's region; "db_error".
[[nodiscard]] boost::asio::awaitable<lib::Answer> app_price_refresh(lib::Invocation call);
// appId. {"description","developers","publishers"} or null; the store request's code on failure.
[[nodiscard]] boost::asio::awaitable<lib::Answer> store_about_get(lib::Invocation call);
// db. [{"tagid","name"},...]; the metadata codes on failure.
[[nodiscard]] boost::asio::awaitable<lib::Answer> store_tags_get(lib::Invocation call);

}  // namespace metadata
