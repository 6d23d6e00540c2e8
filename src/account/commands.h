#pragma once
// The page's commands of the product account and the shell's account sign-out.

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

}  // namespace account
