#pragma once
// The page's play-sync commands.

#include <vector>

#include <boost/asio/awaitable.hpp>

#include "morvaine_api/product_deps.h"
#include "play_sync/sync.h"
#include "runtime/command/command.h"
#include "runtime/command/command_row.h"

namespace runtime {
class Invocation;
}

namespace play_sync {

struct Deps {
    // The product service, the key cache and the runtime that scans the installed games.
    morvaine_api::ProductDeps product;
    // Records a failed background pass.
    runtime::Recorder record;
};

// Everything `deps` refers to outlives the rows.
[[nodiscard]] std::vector<runtime::CommandRow> commands(const Deps& deps);

[[nodiscard]] boost::asio::awaitable<runtime::Answer> play_sync_run(Deps deps, runtime::Invocation call);
[[nodiscard]] boost::asio::awaitable<runtime::Answer> machines_list(Deps deps, runtime::Invocation call);

}  // namespace play_sync
