#pragma once
// The page's commands of the product account, the shell's account sign-out, and the refresh task.

#include <chrono>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "account/account.h"
#include "lib/command.h"

namespace lib {
class Invocation;
}

namespace account {

[[nodiscard]] boost::asio::awaitable<lib::Answer> account_status(lib::Invocation call);
[[nodiscard]] boost::asio::awaitable<lib::Answer> account_refresh(lib::Invocation call);
[[nodiscard]] boost::asio::awaitable<lib::Answer> account_sign_in_start(lib::Invocation call);
[[nodiscard]] boost::asio::awaitable<lib::Answer> account_sign_in_poll(lib::Invocation call);
[[nodiscard]] lib::Answer account_sign_out(lib::Invocation& call);

// The refresh task: a refresh at once, then again `period` after each one ends, for the process's life.
// Does nothing when the application lacks what the account needs.
void spawn_refresh_loop(const boost::asio::any_io_executor& executor, lib::AppHandle& app,
                        const lib::Services& services,
                        std::chrono::steady_clock::duration period = refresh_period);

}  // namespace account
