#pragma once
// The page's download estimate of one game. Only reading the stored speed test can fail it, recorded under
// "downloads"; a failed lookup is an estimate with status "size_unavailable".

#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "morvaine_api/api_key.h"
#include "morvaine_api/client.h"
#include "runtime/command/command.h"
#include "runtime/command/command_row.h"

namespace runtime {
class Invocation;
}

namespace downloads {

inline constexpr std::string_view kModule = "downloads";

struct Deps {
    morvaine_api::Client client;
    morvaine_api::ApiKeyCache& key_cache;
};

// Everything `deps` refers to outlives the rows.
[[nodiscard]] std::vector<runtime::CommandRow> commands(const Deps& deps);

// db, lookup permits, appId: u32. The DownloadEstimate; "db_error".
[[nodiscard]] boost::asio::awaitable<runtime::Answer> download_estimate_get(Deps deps,
                                                                            runtime::Invocation call);

}  // namespace downloads
