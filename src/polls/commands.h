#pragma once
// The page's game-night poll commands, relayed to the product web service with the signed-in user added,
// and the store search that finds candidate games. Failures answer with the poll code texts; the ones worth
// keeping are recorded as "poll_error" under "polls".

#include <vector>

#include <boost/asio/awaitable.hpp>

#include "morvaine_api/product_deps.h"
#include "runtime/command/command.h"
#include "runtime/command/command_row.h"

namespace runtime {
class Invocation;
}

namespace polls {

struct Deps {
    // The product service's client, the key store with the device token, the Steam store's base address
    // and the runtime whose blocking pool reads the key store and scans the installed games.
    morvaine_api::ProductDeps product;
};

// Everything `deps` refers to outlives the rows.
[[nodiscard]] std::vector<runtime::CommandRow> commands(const Deps& deps);

// No arguments. The service's poll list as it came.
[[nodiscard]] boost::asio::awaitable<runtime::Answer> polls_list(Deps deps, runtime::Invocation call);
// pollId. The poll as it came.
[[nodiscard]] boost::asio::awaitable<runtime::Answer> poll_get(Deps deps, runtime::Invocation call);
// db, input: any JSON. The page's new poll with "me" added.
[[nodiscard]] boost::asio::awaitable<runtime::Answer> poll_create(Deps deps, runtime::Invocation call);
// db, pollId, appId, name. A candidate game.
[[nodiscard]] boost::asio::awaitable<runtime::Answer> poll_suggest(Deps deps, runtime::Invocation call);
// db, pollId, appIds. The user's ballot.
[[nodiscard]] boost::asio::awaitable<runtime::Answer> poll_ballot(Deps deps, runtime::Invocation call);
// db, pollId, appIds. Which of the candidates the user owns and has installed.
[[nodiscard]] boost::asio::awaitable<runtime::Answer> poll_report(Deps deps, runtime::Invocation call);
// pollId. Closes the poll.
[[nodiscard]] boost::asio::awaitable<runtime::Answer> poll_close(Deps deps, runtime::Invocation call);
// term. [{"appId","name"}...] of the store's search, in its order.
[[nodiscard]] boost::asio::awaitable<runtime::Answer> store_search(Deps deps, runtime::Invocation call);

}  // namespace polls
