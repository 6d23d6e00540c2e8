#pragma once
// The page's commands of the product account and the shell's account sign-out.

#include <vector>

#include <boost/asio/awaitable.hpp>

#include "account/account.h"
#include "runtime/command/command.h"
#include "runtime/command/command_row.h"

namespace runtime {
class Invocation;
}
namespace steam_api {
struct Web;
}

namespace account {

struct Deps {
    // The product service's client is built over its HTTP client and base addresses.
    const steam_api::Web& web;
    // Holds the device token; reached on the blocking pool.
    keychain::AsyncKeyStore keys;
    // The process's published feature list.
    FeatureList& features;
};

// Everything `deps` refers to outlives the rows.
[[nodiscard]] std::vector<runtime::CommandRow> commands(const Deps& deps);

[[nodiscard]] boost::asio::awaitable<runtime::Answer> account_status(Deps deps, runtime::Invocation call);
[[nodiscard]] boost::asio::awaitable<runtime::Answer> account_refresh(Deps deps, runtime::Invocation call);
[[nodiscard]] boost::asio::awaitable<runtime::Answer> account_sign_in_start(Deps deps,
                                                                            runtime::Invocation call);
[[nodiscard]] boost::asio::awaitable<runtime::Answer> account_sign_in_poll(Deps deps,
                                                                           runtime::Invocation call);
[[nodiscard]] boost::asio::awaitable<runtime::Answer> account_sign_out(Deps deps, runtime::Invocation call);

}  // namespace account
