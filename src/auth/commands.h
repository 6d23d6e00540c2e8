#pragma once
// The page's commands of the Steam sign-in and the Steam Web API key.

#include <boost/asio/awaitable.hpp>

#include "lib/command.h"

namespace lib {
class Invocation;
}

namespace auth {

[[nodiscard]] boost::asio::awaitable<lib::Answer> api_key_status(lib::Invocation call);
[[nodiscard]] boost::asio::awaitable<lib::Answer> api_key_set(lib::Invocation call);
[[nodiscard]] boost::asio::awaitable<lib::Answer> api_key_clear(lib::Invocation call);
[[nodiscard]] boost::asio::awaitable<lib::Answer> auth_sign_in_start(lib::Invocation call);
[[nodiscard]] lib::Answer auth_sign_out(lib::Invocation& call);

}  // namespace auth
