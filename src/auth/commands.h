#pragma once
// The page's commands of the Steam sign-in and the Steam Web API key.

#include <vector>

#include <boost/asio/awaitable.hpp>

#include "auth/openid.h"
#include "morvaine_api/product_deps.h"
#include "runtime/command/command.h"
#include "runtime/command/command_row.h"

namespace runtime {
class Invocation;
class TaskGroup;
}  // namespace runtime

namespace auth {

struct Deps {
    // The Steam Web API, the key store and the process's key cache.
    morvaine_api::ProductDeps product;
    // The response nonces this process has accepted.
    openid::NonceLedger& nonces;
    // Owns the callback servers of the sign-ins under way.
    runtime::TaskGroup& tasks;
};

// Everything `deps` refers to outlives the rows.
[[nodiscard]] std::vector<runtime::CommandRow> commands(const Deps& deps);

[[nodiscard]] boost::asio::awaitable<runtime::Answer> api_key_status(Deps deps, runtime::Invocation call);
[[nodiscard]] boost::asio::awaitable<runtime::Answer> api_key_set(Deps deps, runtime::Invocation call);
[[nodiscard]] boost::asio::awaitable<runtime::Answer> api_key_clear(Deps deps, runtime::Invocation call);
[[nodiscard]] boost::asio::awaitable<runtime::Answer> auth_sign_in_start(Deps deps, runtime::Invocation call);
[[nodiscard]] boost::asio::awaitable<runtime::Answer> auth_sign_out(Deps deps, runtime::Invocation call);

}  // namespace auth
