#pragma once
// The page's commands of the product account, the shell's account sign-out, and the refresh task.

#include <chrono>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "account/account.h"
#include "runtime/command.h"
#include "runtime/command_row.h"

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
    // Holds the device token.
    const keychain::KeyStore& keys;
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
[[nodiscard]] runtime::Answer account_sign_out(const Deps& deps, runtime::Invocation& call);

// The refresh task: a refresh at once, then again `period` after each one ends, for the process's life.
// Does nothing when the application has no database.
void spawn_refresh_loop(const boost::asio::any_io_executor& executor, runtime::AppHandle& app,
                        const Deps& deps, std::chrono::steady_clock::duration period = refresh_period);

}  // namespace account
