#pragma once
// The installation-size commands: a submission run (async), the sharing choice and its status (sync).
// Only database failures fail them, recorded under "crowdsource".

#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "crowdsource/submission.h"
#include "runtime/command/command.h"
#include "runtime/command/command_row.h"

namespace runtime {
class Invocation;
}

namespace crowdsource {

inline constexpr std::string_view kModule = "crowdsource";

struct Deps {
    morvaine_api::Client client;
    morvaine_api::ApiKeyCache& key_cache;
    InstalledSource installed;
};

// Everything `deps` refers to outlives the rows.
[[nodiscard]] std::vector<runtime::CommandRow> commands(const Deps& deps);

// db. {"submitted","skipped","failed","opted_out"}; "db_error".
[[nodiscard]] boost::asio::awaitable<runtime::Answer> installation_sizes_submit(Deps deps,
                                                                                runtime::Invocation call);
// db, optOut: boolean. null; "db_error".
[[nodiscard]] runtime::Answer installation_sizes_opt_out(runtime::Invocation& call);
// db. {"client_id","opt_out","last_submission_at"}; "db_error".
[[nodiscard]] runtime::Answer installation_sizes_status(runtime::Invocation& call);

}  // namespace crowdsource
